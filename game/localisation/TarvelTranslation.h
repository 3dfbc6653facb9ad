#pragma once
// The localisation package under its own name, for the translation tooling that comes with it.
#include "game/localisation/DoNotTranslate.h"
#include "game/localisation/ImageLanguage.h"
#include "game/localisation/LanguageManager.h"
#include "game/localisation/TextLanguage.h"

namespace qorm::TarvelTranslation {
using qorm::DoNotTranslate;
using qorm::ImageLanguage;
using qorm::LanguageManager;
using qorm::TextLanguage;
}  // namespace qorm::TarvelTranslation
