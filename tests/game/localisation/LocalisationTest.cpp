// The language manager, three-language labels, pictures, the texts files and the language buttons.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/Physics.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/UI.h"
#include "game/flow/GameWorld.h"
#include "game/localisation/ImageLanguage.h"
#include "game/localisation/LanguageButtons.h"
#include "game/localisation/LanguageManager.h"
#include "game/localisation/LocalisedTexts.h"
#include "game/localisation/TextLanguage.h"
#include "game/weapons/Gun.h"
#include "game/weapons/PlayerShooting.h"
#include "game/weapons/Weaponry.h"

namespace qorm {
namespace {

// Exercises the language code kept in Prefs under "Language" and what follows from it: labels,
// pictures, JSON texts, the language buttons and the weapon names of the assembled game. Each test
// gets its own in-memory store and Scene. A new manager stores "CN", so a test that wants another
// starting code writes it after MakeManager. A switch through the manager stores the code,
// refreshes active labels and then raises onChangeLang; tests read the label text back, running
// extra frames where a rich label is being replaced by a basic one.
class LocalisationTest : public ::testing::Test {
 protected:
  void SetUp() override { Prefs::SetCurrent(prefs.get()); }
  // Runs before the fixture's members are destroyed, so Prefs no longer points at the store when
  // it is freed.
  void TearDown() override { Prefs::SetCurrent(nullptr); }
  LanguageManager* MakeManager() { return scene.CreateObject("Language")->AddComponent<LanguageManager>(); }
  // The label is added before the TextLanguage and starts with a placeholder, so a translation
  // seen later must have been written by TextLanguage. The optional out pointer returns the label
  // component itself; for a RichLabel it must not be used once a switch to Chinese has replaced
  // that component.
  template <typename L>
  TextLanguage* MakeLabel(const char* name, L** label = nullptr) {
    GameObject* go = UI::CreateObject(name);
    L* l = go->AddComponent<L>();
    l->SetText("start");
    if (label) *label = l;
    auto* t = go->AddComponent<TextLanguage>();
    t->SetTexts("Привет", "Hello", "你好");
    return t;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) scene.Frame(1.0 / 60);
  }
  // Declared before the scene, so the scene is destroyed first and the store outlives its objects.
  std::unique_ptr<PrefsStore> prefs = PrefsStore::OpenInMemory();
  Scene scene;
};

TEST_F(LocalisationTest, EveryStartIsChineseWhateverWasStored) {
  for (const char* stored : {"", "RU", "ENG", "CN"}) {
    Prefs::DeleteAll();
    // The empty string stands for a first start: after DeleteAll no key is written at all.
    if (*stored) Prefs::SetString("Language", stored);
    LanguageManager* lm = MakeManager();
    EXPECT_EQ(LanguageManager::Instance, lm);
    // The fallback "absent" tells a stored "CN" apart from a missing key, so this proves that the
    // manager wrote the code.
    EXPECT_EQ(Prefs::GetString("Language", "absent"), "CN") << "stored before: " << stored;
    EXPECT_TRUE(LanguageManager::IsChinese());
    lm->ChangeLanguageToRU();
    EXPECT_TRUE(LanguageManager::IsRussian());
    // Instance has to be cleared before the next pass, because a later manager does not replace a
    // living one.
    scene.DestroyImmediate(lm->gameObject());
    EXPECT_EQ(LanguageManager::Instance, nullptr);
  }
}

TEST_F(LocalisationTest, ALaterManagerDoesNotTakeOver) {
  LanguageManager* first = MakeManager();
  MakeManager();
  EXPECT_EQ(LanguageManager::Instance, first);
}

// Codes are matched exactly, including case: "RU" and "ENG" pick their own text, while "ru", "EN",
// "DE" and the empty string end up with Chinese. No manager is created, so the rule works from the
// arguments and Prefs alone.
TEST_F(LocalisationTest, ThreeTextRule) {
  struct Case {
    const char* code;
    const char* want;
  } cases[] = {{"RU", "ru"}, {"ENG", "en"}, {"CN", "cn"}, {"DE", "cn"}, {"", "cn"}, {"ru", "cn"}, {"EN", "cn"}};
  const std::string ru = "ru", en = "en", cn = "cn";
  for (const Case& c : cases) {
    EXPECT_EQ(LanguageManager::Pick(c.code, ru, en, cn), c.want) << c.code;
    Prefs::SetString("Language", c.code);
    // This overload takes the code from Prefs instead of an argument and must agree with the one
    // above.
    EXPECT_EQ(LanguageManager::Pick(ru, en, cn), c.want) << c.code;
  }
  Prefs::DeleteKey("Language");
  EXPECT_EQ(LanguageManager::GetLanguage(), "CN");
}

TEST_F(LocalisationTest, BasicLabelsSwitchAtOnceAndTheSignalFollows) {
  LanguageManager* lm = MakeManager();
  BasicLabel *a = nullptr, *b = nullptr, *hidden = nullptr;
  MakeLabel<BasicLabel>("A", &a);
  MakeLabel<BasicLabel>("B", &b);
  TextLanguage* h = MakeLabel<BasicLabel>("Hidden", &hidden);
  // Switched off after it has already received the Chinese text, which is the stale text expected
  // below until it is enabled again.
  h->gameObject()->SetActive(false);
  EXPECT_EQ(a->text(), "你好");
  int raised = 0;
  // The check runs inside the listener because the order matters: a listener that reads a label
  // must already find the new language there. It compares with Pick instead of a fixed word, so it
  // also holds for the later switch to Russian. The counter proves that the listener ran.
  lm->onChangeLang.AddListener([&] {
    ++raised;
    EXPECT_EQ(b->text(), LanguageManager::Pick("Привет", "Hello", "你好")) << "labels are current when the signal comes";
  });
  lm->ChangeLanguageToENG();
  EXPECT_EQ(a->text(), "Hello");
  EXPECT_EQ(b->text(), "Hello");
  EXPECT_EQ(raised, 1);
  EXPECT_EQ(hidden->text(), "你好") << "an inactive label waits";
  h->gameObject()->SetActive(true);
  EXPECT_EQ(hidden->text(), "Hello") << "and refreshes when enabled";
  lm->ChangeLanguageToRU();
  EXPECT_EQ(a->text(), "Привет");
  // Writing the code straight to Prefs bypasses the manager, so the label has to be refreshed by
  // hand.
  Prefs::SetString("Language", "XX");
  h->RefreshText();
  EXPECT_EQ(hidden->text(), "你好") << "an unknown code shows Chinese";
}

TEST_F(LocalisationTest, RichLabelBecomesABestFitBasicLabelTwoFramesAfterChinese) {
  MakeManager();
  // Set directly and before the label exists, so the label starts in English without any switch
  // having run.
  Prefs::SetString("Language", "ENG");
  RichLabel* rich = nullptr;
  TextLanguage* t = MakeLabel<RichLabel>("Rich", &rich);
  // Colour and font are set to distinct values so that the checks on the new label can tell copied
  // settings from defaults.
  rich->color = {1, 0, 0, 1};
  rich->SetFont(Font::DefaultBold());
  EXPECT_EQ(rich->text(), "Hello");
  GameObject* go = t->gameObject();
  Frames(1);  // its first frame
  // Starts the replacement. After one more frame there is still no basic label; after the second
  // the basic label is there and the rich one is gone. Code that holds a pointer to the old label
  // across this gap would be left with a destroyed component.
  LanguageManager::Instance->ChangeLanguageToCN();
  EXPECT_EQ(go->GetComponent<BasicLabel>(), nullptr);
  Frames(1);
  EXPECT_EQ(go->GetComponent<BasicLabel>(), nullptr) << "not yet after one frame";
  Frames(1);
  auto* basic = go->GetComponent<BasicLabel>();
  ASSERT_NE(basic, nullptr);
  EXPECT_EQ(go->GetComponent<RichLabel>(), nullptr);
  EXPECT_EQ(basic->text(), "你好");
  EXPECT_TRUE(basic->bestFit);
  EXPECT_EQ(basic->bestFitMaxSize, 50);
  EXPECT_EQ(basic->alignment, HAlign::Center);
  EXPECT_EQ(basic->verticalAlignment, VAlign::Middle);
  EXPECT_EQ(basic->color, glm::vec4(1, 0, 0, 1)) << "the look carries over";
  EXPECT_TRUE(basic->font && basic->font->bold());
  // The replacement is not undone by leaving Chinese: the object keeps its basic label, and the
  // same pointer stays valid for the rest of the test.
  LanguageManager::Instance->ChangeLanguageToENG();
  EXPECT_EQ(basic->text(), "Hello") << "English now goes to the basic label";
  LanguageManager::Instance->ChangeLanguageToCN();
  Frames(3);
  EXPECT_EQ(go->GetComponents<BasicLabel>().size(), 1u) << "the replacement happens once";
  EXPECT_EQ(basic->text(), "你好");
}

TEST_F(LocalisationTest, ALaterSwitchWinsOverAChineseSwitchStillUnderWay) {
  // The gaps cover the stages of the replacement: 0 frames, before it has advanced; 1, when the
  // rich label has been destroyed but no basic one added; 2, when the basic label is already in
  // place.
  for (int framesBetween : {0, 1, 2}) {
    MakeManager();
    Prefs::SetString("Language", "ENG");
    TextLanguage* t = MakeLabel<RichLabel>("Rich");
    Frames(1);
    LanguageManager::Instance->ChangeLanguageToCN();
    Frames(framesBetween);
    LanguageManager::Instance->ChangeLanguageToRU();
    Frames(3);
    // Which label type survives depends on the timing, so either is accepted through their common
    // base. What matters is that the late Chinese step does not overwrite the Russian text.
    const TextGraphic* shown = t->gameObject()->GetComponent<RichLabel>();
    if (!shown) shown = t->gameObject()->GetComponent<BasicLabel>();
    ASSERT_NE(shown, nullptr) << framesBetween;
    EXPECT_EQ(shown->text(), "Привет") << "Russian chosen " << framesBetween << " frames after Chinese";
    // Makes room for the next pass, whose manager would otherwise not become Instance.
    scene.DestroyImmediate(LanguageManager::Instance->gameObject());
  }
}

TEST_F(LocalisationTest, AReplacementCutShortBySwitchingOffStillEndsWithALabel) {
  MakeManager();
  Prefs::SetString("Language", "ENG");
  TextLanguage* t = MakeLabel<RichLabel>("Rich");
  GameObject* go = t->gameObject();
  Frames(1);
  LanguageManager::Instance->ChangeLanguageToCN();
  Frames(1);  // the rich label is destroyed at the end of this frame
  go->SetActive(false);  // stops the routine before the basic label is added
  Frames(2);
  // Confirms that the test really reached the gap between the two labels; otherwise the checks
  // below would prove nothing.
  ASSERT_EQ(go->GetComponent<RichLabel>(), nullptr);
  // Enabling the object must finish what the stopped routine left undone, and in the current
  // language.
  go->SetActive(true);
  Frames(3);
  auto* basic = go->GetComponent<BasicLabel>();
  ASSERT_NE(basic, nullptr) << "the text must not be left without a label";
  EXPECT_EQ(basic->text(), "你好");
}

TEST_F(LocalisationTest, DefaultTextFallsBackEnglishChineseRussian) {
  GameObject* go = UI::CreateObject("L");
  auto* l = go->AddComponent<RichLabel>();
  auto* t = go->AddComponent<TextLanguage>();  // no manager: nothing refreshes on enable
  // The label's own text wins when it has any, with surrounding line breaks removed: "\nshown\n"
  // gives "shown" although the three texts are filled. With an empty label, "р", "" and "c" give
  // "c", since English is empty and Chinese comes before Russian.
  struct Case {
    const char *ru, *en, *cn, *label, *want;
  } cases[] = {{"р", "e", "c", "", "e"},       {"р", "", "c", "", "c"}, {"р", "", "", "", "р"},
               {"", "", "", "", ""},           {"р", "e", "c", "\nshown\n", "shown"}};
  for (const Case& c : cases) {
    // The fields are written directly, so the label keeps the text that the case gives it.
    t->_textRU = c.ru;
    t->_textENG = c.en;
    t->_textCN = c.cn;
    l->SetText(c.label);
    EXPECT_EQ(t->GetDefaultText(), c.want) << c.ru << "|" << c.en << "|" << c.cn << " on '" << c.label << "'";
  }
}

TEST_F(LocalisationTest, OneLineFormatNeedsExactlyThreeParts) {
  GameObject* go = UI::CreateObject("L");
  auto* t = go->AddComponent<TextLanguage>();
  // Line breaks around the text are dropped on reading, so writing it back gives just the three
  // parts.
  t->SetNewTranslationStringFroALL("\nр|e|c\n");
  EXPECT_EQ(t->GetAllLanguagesStringToFile(), "р|e|c");
  MemoryLogSink log;
  // Two parts are refused as a whole: the fault is logged and none of the parts is taken over.
  t->SetNewTranslationStringFroALL("a|b");
  EXPECT_TRUE(log.Contains("translationsData.Length!=3"));
  EXPECT_EQ(t->_textENG, "e") << "the old texts stay";
  // An empty middle part still counts, so this splits into three and clears the English text
  // instead of keeping the old "e".
  t->SetNewTranslationStringFroALL("a||c");
  EXPECT_EQ(t->_textRU, "a");
  EXPECT_EQ(t->_textENG, "");
  EXPECT_EQ(t->_textCN, "c");
}

TEST_F(LocalisationTest, ImagesPickTheirPictureWhenEnabled) {
  MakeManager();
  GameObject* go = UI::CreateObject("Pic");
  // Kept inactive while the sprites are assigned, because the picture is chosen at the moment of
  // enabling.
  go->SetActive(false);
  auto* img = go->AddComponent<Image>();
  auto* il = go->AddComponent<ImageLanguage>();
  il->_RU_Sprite = UITexture::FromRGBA(1, 1, {1, 0, 0, 1});
  il->_ENG_Sprite = UITexture::FromRGBA(1, 1, {0, 1, 0, 1});
  il->_CN_Sprite = UITexture::FromRGBA(1, 1, {0, 0, 1, 1});
  go->SetActive(true);
  EXPECT_EQ(img->sprite, il->_CN_Sprite);
  LanguageManager::Instance->ChangeLanguageToRU();
  EXPECT_EQ(img->sprite, il->_CN_Sprite) << "a switch leaves pictures alone";
  go->SetActive(false);
  go->SetActive(true);
  EXPECT_EQ(img->sprite, il->_RU_Sprite);
  Prefs::SetString("Language", "??");
  // Picks the picture again without switching the object off and on; the unknown code leads to the
  // Chinese one.
  il->RefreshImage();
  EXPECT_EQ(img->sprite, il->_CN_Sprite);
}

class TextsFileTest : public LocalisationTest {
 protected:
  // Returns the full path. The temporary stream is closed at the end of its statement, so the body
  // is on disk before the path is used, and a file of the same name is overwritten. The name
  // matters to callers, since it becomes the prefix of the keys.
  std::string Write(const std::string& name, const std::string& body) {
    const std::filesystem::path dir = std::filesystem::path(QORM_TEST_OUT) / "texts";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / name).string();
    std::ofstream(path) << body;
    return path;
  }
  void TearDown() override {
    // The loaded texts are static and would otherwise carry over into the next test in the same
    // process.
    LocalisedTexts::Clear();
    LocalisationTest::TearDown();
  }
};

TEST_F(TextsFileTest, ShippedTextsLoad) {
  std::string error;
  // Load takes a folder, whereas LoadFile takes one file. The part of a key before the dot is the
  // file's name.
  ASSERT_TRUE(LocalisedTexts::Load(std::string(QORM_CONTENT_DIR) + "/texts", error)) << error;
  ASSERT_NE(LocalisedTexts::Find("player.pressToPlay"), nullptr);
  EXPECT_EQ(LocalisedTexts::Find("weapons.adNotReady")->eng, "Ad isn't ready yet");
}

// An error must hold both the full path and the place of the fault. "x|y" is refused because the
// bar separates the languages in the one-line form that TextLanguage reads and writes, so a text
// containing it would split into too many parts.
TEST_F(TextsFileTest, FaultsNameTheFileAndTheKey) {
  struct Case {
    const char* body;
    const char* where;
  } cases[] = {
      {R"([1, 2])", "top level: must be an object"},
      {R"({"a": "text"})", ": a: must be an object"},
      {R"({"a": {"ru": "р", "en": "e"}})", "a.cn: is missing"},
      {R"({"a": {"ru": "р", "en": 3, "cn": "c"}})", "a.en: must be a string"},
      {R"({"a": {"ru": "", "en": "e", "cn": "c"}})", "a.ru: must not be empty"},
      {R"({"a": {"ru": "р", "en": "e", "cn": "c", "de": "d"}})", "a.de: unknown field"},
      {R"({"a": {"ru": "р", "en": "x|y", "cn": "c"}})", "a.en: must not contain"},
      {R"({"a": {"ru": "р", "en": "e", "cn": "c"}, "a": {"ru": "р", "en": "e", "cn": "c"}})", "a"},
      {R"({"a": )", "bad.json"},
  };
  for (const Case& c : cases) {
    const std::string path = Write("bad.json", c.body);
    std::string error;
    EXPECT_FALSE(LocalisedTexts::LoadFile(path, error)) << c.body;
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find(c.where), std::string::npos) << error << " wants " << c.where;
  }
  // Checked after all the cases, some of which hold complete texts beside the fault, such as the
  // one with the extra "de" field. A file is therefore taken whole or not at all.
  EXPECT_EQ(LocalisedTexts::size(), 0u) << "a faulty file adds nothing";
}

TEST_F(TextsFileTest, KeysAreOwnedByTheirFileAndApplyFollowsTheLanguage) {
  std::string error;
  ASSERT_TRUE(LocalisedTexts::LoadFile(Write("menu.json", R"({"Play": {"ru": "Играть", "en": "Play", "cn": "开始"},
    "Count": {"ru": "{0} из {1}", "en": "{0} of {1}", "cn": "第{0}/{1}"}})"), error))
      << error;
  LanguageManager* lm = MakeManager();
  BasicLabel* l = UI::CreateObject("Play")->AddComponent<BasicLabel>();
  // Apply fills the label at once and also ties it to the language, which is why the switch below
  // changes it with no second call.
  ASSERT_NE(LocalisedTexts::Apply(l, "menu.Play"), nullptr);
  EXPECT_EQ(l->text(), "开始");
  lm->ChangeLanguageToRU();
  EXPECT_EQ(l->text(), "Играть");
  // Placeholders are numbered from zero: with Russian current, "{0} из {1}" takes "3" and then
  // "8".
  EXPECT_EQ(FormatText(Tr("menu.Count"), {"3", "8"}), "3 из 8");
  MemoryLogSink log;
  // A missing key comes back as its own text, so the gap shows on screen instead of an empty
  // label. The second call is there to show that the log does not fill up with repeats.
  EXPECT_EQ(Tr("menu.Nope"), "menu.Nope");
  EXPECT_EQ(Tr("menu.Nope"), "menu.Nope");
  EXPECT_EQ(log.Count("menu.Nope"), 1) << "an unknown key is reported once";
  EXPECT_EQ(LocalisedTexts::Apply(l, "Play"), nullptr) << "keys carry their file's name";
}

TEST_F(LocalisationTest, LanguageButtonsSwitchThroughThePointerAndShowTheCurrentOne) {
  UISystem& ui = UISystem::Install(scene, nullptr);
  ui.SetScreenSize(1280, 720);
  MakeManager();
  Canvas* canvas = UI::CreateCanvas(scene, "Menu", {1920, 1080});
  LanguageButtons* row = LanguageButtons::Build(canvas->gameObject());
  BasicLabel* l = nullptr;
  MakeLabel<BasicLabel>("Caption", &l);
  Frames(1);
  // Feeds one pointer state and runs one frame on it. A click takes two calls at the same point,
  // down and then up, so that the UI sees the press and the release in separate frames.
  auto press = [&](glm::vec2 at, bool down) {
    PointerState p;
    p.position = at;
    p.down = down;
    p.pressed = down;
    p.released = !down;
    ui.SetPointerOverride({p});
    Frames(1);
  };
  struct Case {
    const char* button;
    const char* code;
    const char* text;
  } cases[] = {{"ChangeLanguageToRU()", "RU", "Привет"},
               {"ChangeLanguageToENG()", "ENG", "Hello"},
               {"ChangeLanguageToCN()", "CN", "你好"}};
  for (const Case& c : cases) {
    GameObject* b = nullptr;
    // Looks only among the row's own children, so an object of the same name elsewhere cannot be
    // picked up.
    for (Transform* child : row->transform().children())
      if (child->gameObject()->name == c.button) b = child->gameObject();
    ASSERT_NE(b, nullptr) << c.button;
    const UIRect r = b->GetComponent<RectTransform>()->screenRect();
    EXPECT_GE(r.height(), 40) << "a finger can hit it";
    press(r.center(), true);
    press(r.center(), false);
    EXPECT_EQ(LanguageManager::GetLanguage(), c.code) << c.button;
    EXPECT_EQ(l->text(), c.text);
    EXPECT_EQ(b->GetComponent<Image>()->color, row->currentColor) << c.button;
  }
  // The last case chose Chinese, so the Russian button, highlighted in the first case, must have
  // lost its highlight.
  EXPECT_EQ(row->ruBtn->color, row->normalColor);
}

TEST_F(LocalisationTest, TheAssembledGameStartsInChineseAndItsWeaponTextsFollowEverySwitch) {
  // Stored before the world is built, to show that start-up replaces even a real earlier choice
  // with Chinese.
  Prefs::SetString("Language", "RU");  // the player's choice last time
  PhysicsWorld::Install(scene);
  GameWorld world;
  GameWorldOptions o;
  std::string error;
  ASSERT_TRUE(world.Build(scene, o, error)) << error;
  EXPECT_EQ(LanguageManager::GetLanguage(), "CN");
  Frames(3);
  PlayerShooting* ps = PlayerShooting::instance;
  ASSERT_TRUE(ps && Weaponry::instance && ps->weaponNameT);
  const std::vector<Gun*>& guns = Weaponry::instance->guns;
  ASSERT_FALSE(guns.empty());
  GameObject* prompt = scene.Find("Play Prompt");
  ASSERT_NE(prompt, nullptr);
  const BasicLabel* promptT = prompt->GetComponentInChildren<BasicLabel>();
  struct Case {
    const char* code;
    const char* prompt;
  } cases[] = {{"CN", "按空格键开始游戏"}, {"ENG", "Press SPACE to play"}, {"RU", "Нажмите ПРОБЕЛ, чтобы играть"}};
  for (const Case& c : cases) {
    const std::string code = c.code;
    if (code == "RU") LanguageManager::Instance->ChangeLanguageToRU();
    if (code == "ENG") LanguageManager::Instance->ChangeLanguageToENG();
    if (code == "CN") LanguageManager::Instance->ChangeLanguageToCN();
    EXPECT_EQ(promptT->text(), c.prompt);
    for (size_t i = 0; i < guns.size(); ++i) {
      const Gun* g = guns[i];
      const std::string& name = LanguageManager::Pick(code, g->nameRU, g->goodsName, g->nameCN);
      EXPECT_FALSE(g->GetDiscription().empty()) << g->goodsName << " " << code;
      // Catches a gun whose Russian or Chinese name was left the same as its English one. English
      // is exempt because there the name is goodsName itself.
      if (code != "ENG") { EXPECT_NE(name, g->goodsName) << g->goodsName << " has no name in " << code; }
      ps->SelectGun(static_cast<int>(i));
      // A search instead of an exact match, so the label may hold more than the gun's name.
      EXPECT_NE(ps->weaponNameT->text().find(name), std::string::npos) << ps->weaponNameT->text();
    }
    ps->SelectGun(0);
    const std::string before = ps->weaponNameT->text();
    // The loop above calls SelectGun after the switch, which could itself renew the label. Here
    // the language changes with no selection afterwards, so new text can only come from the
    // switch. The next case sets its own language, so leaving English behind does no harm.
    if (code == "CN") {
      LanguageManager::Instance->ChangeLanguageToENG();
      EXPECT_NE(ps->weaponNameT->text(), before) << "the weapon label follows a switch by itself";
    }
  }
}

}  // namespace
}  // namespace qorm
