/*
 * Builds the menu canvas in code: main menu, bundle and map choosers, pause menu, in-play campaign
 * stars and end-of-level screen. BuildMenus runs the builders in order; they create widgets, store
 * pointers to labels and containers in the managers, and connect clicks back to manager methods
 * through Ref captures. Screens come and go on named signals or by direct calls on the stored
 * containers. MapPickerInfo::Refresh rewrites what depends on the chosen pack, level and language,
 * and ResponsivePlace swaps wide and tall positions when the canvas changes shape.
 */
#include "game/economy/MoneyManager.h"
#include "game/flow/StarBarView.h"
#include "game/maps/CampaignManager.h"
#include "game/weapons/Weaponry.h"
#include "game/flow/Menus.h"

#include <cstdio>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/UI.h"
#include "game/flow/GameManager.h"
#include "game/flow/GameWorld.h"
#include "game/flow/PauseMenu.h"
#include "game/localisation/LanguageButtons.h"
#include "game/localisation/LanguageManager.h"
#include "game/localisation/LocalisedTexts.h"
#include "game/localisation/TextLanguage.h"
#include "game/maps/MapManager.h"
#include "game/maps/MapPackSO.h"
#include "game/structure/DebriManager.h"
#include "game/player/KeyPress.h"
#include "game/player/PreviewStarter.h"

namespace qorm {

namespace {

// One palette for the menus. kPrimary and kDanger also carry state: Refresh paints the map
// chooser's start button with the first when the bundle is unlocked and with the second when it is
// not. kDark is used for text on kPrimary, and its red of 0.08 makes MakeButton drop the label
// outline.
constexpr glm::vec4 kPanel{0.06f, 0.08f, 0.12f, 0.78f};
constexpr glm::vec4 kPanelLight{0.13f, 0.16f, 0.23f, 0.92f};
constexpr glm::vec4 kPrimary{1.0f, 0.64f, 0.16f, 1};
constexpr glm::vec4 kSecondary{0.22f, 0.44f, 0.86f, 1};
constexpr glm::vec4 kQuiet{0.20f, 0.24f, 0.33f, 0.95f};
constexpr glm::vec4 kDanger{0.80f, 0.25f, 0.22f, 1};
constexpr glm::vec4 kCaption{0.74f, 0.80f, 0.90f, 1};
constexpr glm::vec4 kGold{1.0f, 0.84f, 0.30f, 1};
constexpr glm::vec4 kDark{0.08f, 0.07f, 0.05f, 1};

GameObject* Node(GameObject* parent, const char* name, glm::vec2 anchor, glm::vec2 size, glm::vec2 pos) {
  // The rect is used without a null check, so UI::CreateObject has to deliver an object that
  // already has a RectTransform.
  GameObject* go = UI::CreateObject(name, parent);
  go->GetComponent<RectTransform>()->Place(anchor, size, pos);
  return go;
}

Image* Panel(GameObject* parent, const char* name, glm::vec2 anchor, glm::vec2 size, glm::vec2 pos,
             glm::vec4 color = kPanel, float radius = 28) {
  GameObject* go = Node(parent, name, anchor, size, pos);
  auto* img = go->AddComponent<Image>();
  img->color = color;
  img->cornerRadius = radius;
  // Panels let the pointer through to whatever lies behind; the pause card, which has to stop
  // clicks, turns this back on after the call.
  img->raycastTarget = false;
  img->shadow.enabled = true;
  img->shadow.color = {0, 0, 0, 0.35f};
  img->shadow.softness = 22;
  return img;
}

BasicLabel* Text(GameObject* parent, const char* name, glm::vec2 anchor, glm::vec2 size, glm::vec2 pos, float fontSize,
                 glm::vec4 color = {1, 1, 1, 1}, HAlign align = HAlign::Center, bool bold = false) {
  GameObject* go = Node(parent, name, anchor, size, pos);
  auto* l = go->AddComponent<BasicLabel>();
  l->fontSize = fontSize;
  // Best fit lets a long translation shrink to half the asked size and no further: a 40-unit label
  // goes down to 20. The arrow glyphs and StarRow's stars switch it off to keep a fixed size.
  l->bestFit = true;
  l->bestFitMaxSize = static_cast<int>(fontSize);
  l->bestFitMinSize = static_cast<int>(fontSize * 0.5f);
  l->alignment = align;
  l->verticalAlignment = VAlign::Middle;
  // Texts stay on one line by default; the challenge hint sets wrap again after creation, as its
  // 56-unit box has room for two lines of size 22.
  l->wrap = false;
  l->color = color;
  l->outline.width = 1.5f;
  l->outline.color = {0, 0, 0, 0.45f};
  if (bold) l->font = Font::DefaultBold();
  return l;
}

// A label that follows the language: its three texts come from content/texts/menu.json.
BasicLabel* Localised(BasicLabel* l, const char* key) {
  // Apply binds the label to the "menu." entry; when it reports failure the bare key is shown, so
  // an absent "quit" text reads as quit and the button is not blank. The label is returned so
  // callers can go on styling it.
  if (!LocalisedTexts::Apply(l, std::string("menu.") + key)) l->SetText(key);
  return l;
}

// The pieces of one button, handed back so callers can attach a listener, recolour the image or
// fill the label later. These are plain pointers and keep nothing alive.
struct ButtonParts {
  Button* button;
  Image* image;
  BasicLabel* label;
};

ButtonParts MakeButton(GameObject* parent, const char* name, const char* textKey, glm::vec2 anchor, glm::vec2 size,
                       glm::vec2 pos, glm::vec4 color, float fontSize, glm::vec4 textColor = {1, 1, 1, 1}) {
  GameObject* go = Node(parent, name, anchor, size, pos);
  auto* img = go->AddComponent<Image>();
  img->color = color;
  // Half the height gives round ends, capped at 34: a button 104 high would get 52 and ends up
  // with 34.
  img->cornerRadius = std::min(size.y * 0.5f, 34.0f);
  img->shadow.enabled = true;
  img->shadow.color = {0, 0, 0, 0.4f};
  img->shadow.offset = {0, -6};
  img->shadow.softness = 18;
  auto* b = go->AddComponent<Button>();
  b->targetGraphic = img;
  // Insets the label by 16 at the left and right and by 8 at the top and bottom, so a 560 by 160
  // button gets a 528 by 144 text box.
  BasicLabel* l = Text(go, "Label", {0.5f, 0.5f}, {size.x - 32, size.y - 16}, {0, 0}, fontSize, textColor,
                       HAlign::Center, true);
  // Dark text, judged by its red channel alone, gets no outline: kDark at 0.08 loses it, white at
  // 1 keeps 1.5.
  l->outline.width = textColor.r < 0.5f ? 0 : 1.5f;
  // A null key leaves the label empty for the caller to fill, as the star, the pause sign and the
  // campaign buttons do.
  if (textKey) Localised(l, textKey);
  return {b, img, l};
}

// A round arrow button for paging (a thumb-sized target on phones).
Button* Arrow(GameObject* parent, const char* name, bool right, glm::vec2 anchor, glm::vec2 pos, float size = 150) {
  GameObject* go = Node(parent, name, anchor, {size, size}, pos);
  auto* img = go->AddComponent<Image>();
  img->color = {0.06f, 0.08f, 0.12f, 0.72f};
  img->cornerRadius = size * 0.5f;
  img->shadow.enabled = true;
  img->shadow.color = {0, 0, 0, 0.35f};
  // The ring covers the whole disc, so it has to ignore the pointer for presses to reach the
  // button's own image.
  auto* ring = Node(go, "Ring", {0.5f, 0.5f}, {size, size}, {0, 0})->AddComponent<Image>();
  ring->color = {1, 1, 1, 0.35f};
  ring->cornerRadius = size * 0.5f;
  ring->borderWidth = 4;
  ring->raycastTarget = false;
  // The glyph is shifted 6 units toward the side it points to, and its size follows the button: 63
  // for the default 150, about 50 for the terrain switcher's 120.
  BasicLabel* glyph = Text(go, "Glyph", {0.5f, 0.5f}, {size, size}, {right ? 6.0f : -6.0f, 0}, size * 0.42f);
  glyph->bestFit = false;
  glyph->SetText(right ? "\u25B6" : "\u25C0");
  auto* b = go->AddComponent<Button>();
  b->targetGraphic = img;
  return b;
}

AnimatedContainer* Screen(GameObject* parent, const char* name, bool startHidden) {
  GameObject* go = UI::CreateObject(name, parent);
  // A screen fills its parent, so the two choosers nested in the catalogue cover the same area and
  // only their shown state tells them apart.
  go->GetComponent<RectTransform>()->Stretch();
  auto* c = go->AddComponent<AnimatedContainer>();
  c->startHidden = startHidden;
  if (startHidden) c->InstantHide();  // it woke up already, visible
  return c;
}

// A container that holds one widget (the catalogue shows and hides some widgets on their own).
AnimatedContainer* Holder(GameObject* parent, const char* name, glm::vec2 anchor, glm::vec2 size, glm::vec2 pos) {
  GameObject* go = Node(parent, name, anchor, size, pos);
  return go->AddComponent<AnimatedContainer>();
}

ResponsivePlace* Responsive(GameObject* go, ResponsivePlace::Placement tall) {
  auto* r = go->AddComponent<ResponsivePlace>();
  const RectTransform* rt = go->GetComponent<RectTransform>();
  // The present position becomes the wide layout, so the element must already be placed when this
  // is called, and later moves in code are not picked up. Only anchorMin is read, which is enough
  // for point anchors; a stretched element would lose its second anchor.
  r->wide = {rt->anchorMin, rt->sizeDelta, rt->anchoredPosition};
  r->tall = tall;
  return r;
}

// A padlock drawn from shapes (no icon font needed).
GameObject* Padlock(GameObject* parent, glm::vec2 anchor, glm::vec2 pos, float size, glm::vec4 color) {
  GameObject* lock = Node(parent, "Padlock", anchor, {size, size * 1.1f}, pos);
  // The shackle is a hollow ring hung from the top and the body stands on the bottom. Their
  // heights, 0.7 and 0.64 of size, add up to more than the lock's 1.1, so they overlap by 0.24 and
  // no gap shows; at size 90 that is 63 plus 57.6 in a height of 99.
  auto* shackle = Node(lock, "Shackle", {0.5f, 1}, {size * 0.62f, size * 0.7f}, {0, 0})->AddComponent<Image>();
  shackle->color = color;
  shackle->cornerRadius = size * 0.31f;
  shackle->borderWidth = size * 0.12f;
  shackle->raycastTarget = false;
  auto* body = Node(lock, "Body", {0.5f, 0}, {size, size * 0.64f}, {0, 0})->AddComponent<Image>();
  body->color = color;
  body->cornerRadius = size * 0.12f;
  body->raycastTarget = false;
  auto* hole = Node(body->gameObject(), "Keyhole", {0.5f, 0.5f}, {size * 0.14f, size * 0.26f}, {0, 0})
                   ->AddComponent<Image>();
  hole->color = {0, 0, 0, 0.55f};
  hole->cornerRadius = size * 0.07f;
  hole->raycastTarget = false;
  return lock;
}

std::string Percent(int value) { return std::to_string(value) + "%"; }

// The frame both choosers share: a screen that leaves with the menus, a header panel, a pair of
// paging arrows and the big button at the foot (with the Space hint on desktops).
struct Chooser {
  AnimatedContainer* screen;
  GameObject* root;
  GameObject* header;
  // Kept whole because the map chooser passes its label and image on to MapPickerInfo, which
  // rewords and recolours the start button.
  ButtonParts action;
};

Chooser MakeChooser(GameObject* parent, const char* name, const char* prevName, const char* nextName,
                    const char* actionName, const char* actionKey, bool touch, MapManager* mm,
                    void (MapManager::*page)(bool), void (MapManager::*act)()) {
  Chooser c{};
  // Starts hidden and is given no signals, so it appears only when code holding the container
  // shows it; BuildMenus hands it to the map manager.
  c.screen = Screen(parent, name, true);
  c.root = c.screen->gameObject();
  Image* head = Panel(c.root, "Header", {0.5f, 1}, {860, 220}, {0, -36});
  Responsive(head->gameObject(), {{0.5f, 1}, {880, 220}, {0, -60}});
  c.header = head->gameObject();
  Ref<MapManager> m(mm);
  Button* prev = Arrow(c.root, prevName, false, {0, 0.5f}, {40, 0});
  Button* next = Arrow(c.root, nextName, true, {1, 0.5f}, {-40, 0});
  // The manager methods arrive as member pointers, so one set of listeners serves both choosers:
  // for bundles page is NextPackID and act is SelectMapBundle, for maps they are NextMapID and
  // StartSelectedLevel. Each lambda holds its own Ref and does nothing when Get returns null.
  prev->onClick.AddListener([m, page] {
    if (MapManager* x = m.Get()) (x->*page)(false);
  });
  next->onClick.AddListener([m, page] {
    if (MapManager* x = m.Get()) (x->*page)(true);
  });
  // On wide screens the button starts 60 units up, which leaves room for the 40-unit hint at 18 to
  // 58 below it.
  c.action = MakeButton(c.root, actionName, actionKey, {0.5f, 0}, {520, 150}, {0, 60}, kPrimary, 60, kDark);
  Responsive(c.action.button->gameObject(), {{0.5f, 0}, {600, 170}, {0, 200}});
  c.action.button->onClick.AddListener([m, act] {
    if (MapManager* x = m.Get()) (x->*act)();
  });
  if (!touch) Localised(Text(c.root, "Hint", {0.5f, 0}, {500, 40}, {0, 18}, 26, {1, 1, 1, 0.75f}), "spaceHint");
  return c;
}

// ---- screens ----

void BuildTerrainSwitcher(GameObject* parent, GameManager* gm) {
  Image* panel = Panel(parent, "Terrain Switcher", {0, 0}, {560, 150}, {40, 40});
  Responsive(panel->gameObject(), {{0.5f, 0}, {560, 150}, {0, 40}});
  GameObject* p = panel->gameObject();
  Localised(Text(p, "Caption", {0.5f, 1}, {300, 40}, {0, -14}, 28, kCaption), "terrain");
  BasicLabel* name = Text(p, "Name", {0.5f, 0}, {300, 70}, {0, 18}, 40, {1, 1, 1, 1}, HAlign::Center, true);
  Button* prev = Arrow(p, "SwitchTerrain(false)", false, {0, 0.5f}, {15, 0}, 120);
  Button* next = Arrow(p, "SwitchTerrain(true)", true, {1, 0.5f}, {-15, 0}, 120);
  Ref<GameManager> g(gm);
  prev->onClick.AddListener([g] {
    if (GameManager* m = g.Get()) m->SwitchTerrain(false);
  });
  next->onClick.AddListener([g] {
    if (GameManager* m = g.Get()) m->SwitchTerrain(true);
  });
  // gm is dereferenced here without a check, so it must exist when the menus are built, while the
  // listeners above tolerate its later loss.
  gm->terrainNameСT = name;
}

AnimatedContainer* BuildMainMenu(GameObject* root, MapManager* mm, GameManager* gm, bool touch) {
  // The only screen made with startHidden false, so it is there from the start. It returns on the
  // Play/Menu signal and leaves when the catalogue opens or a map starts.
  AnimatedContainer* screen = Screen(root, "Main Menu", false);
  screen->showOnSignals = {{"Play", "Menu"}};
  screen->hideOnSignals = {{"Menu", "Maps"}, {"Map", "Start"}};
  GameObject* s = screen->gameObject();

  // Title, top centre, on a soft band so it reads over any sky.
  Image* band = Panel(s, "Title Band", {0.5f, 1}, {900, 250}, {0, -50}, {0.04f, 0.05f, 0.08f, 0.55f}, 40);
  Responsive(band->gameObject(), {{0.5f, 1}, {880, 250}, {0, -170}});
  BasicLabel* title = Text(band->gameObject(), "Title", {0.5f, 1}, {860, 160}, {0, -10}, 150, kGold, HAlign::Center, true);
  title->outline.width = 3;
  title->SetText("QORM");
  Localised(Text(band->gameObject(), "Tagline", {0.5f, 0}, {840, 60}, {0, 22}, 38, {1, 1, 1, 0.92f}), "tagline");

  ButtonParts play = MakeButton(s, "Play", "play", {0.5f, 0}, {560, 160}, {0, 250}, kPrimary, 68, kDark);
  // Tall layouts stack three things at the foot: the terrain switcher from 40 to 190, the
  // languages from 230 to 340 and this button from 560 to 740. Changing one height or offset means
  // checking its neighbours.
  Responsive(play.button->gameObject(), {{0.5f, 0}, {640, 180}, {0, 560}});
  Ref<MapManager> m(mm);
  play.button->onClick.AddListener([m] {
    // The signal swaps this screen for the catalogue, which contains both choosers; the manager is
    // then asked for the bundles, because the catalogue by itself keeps whichever chooser it last
    // had.
    UISignals::Send("Menu", "Maps");
    if (MapManager* c = m.Get()) c->ShowMapBundles();
  });

  ButtonParts quit = MakeButton(s, "QuitGame()", "quit", {1, 1}, {240, 110}, {-40, -40}, kQuiet, 40);
  Responsive(quit.button->gameObject(), {{1, 1}, {220, 110}, {-30, -30}});
  Ref<GameManager> g(gm);
  quit.button->onClick.AddListener([g] {
    if (GameManager* m = g.Get()) m->QuitGame();
  });

  // Languages, bottom right (bottom centre on tall screens, above the terrain switcher).
  GameObject* langs = Node(s, "Languages", {1, 0}, {790, 110}, {-40, 60});
  Responsive(langs, {{0.5f, 0}, {790, 110}, {0, 230}});
  LanguageButtons* lb = LanguageButtons::Build(langs, {250, 110}, 16);
  // Passing the row's own sizeDelta back keeps the size Build gave it and changes only where it
  // sits, centring it in the holder.
  if (lb) lb->GetComponent<RectTransform>()->Place({0.5f, 0.5f}, lb->GetComponent<RectTransform>()->sizeDelta);

  BuildTerrainSwitcher(s, gm);
  return screen;
}

AnimatedContainer* BuildBundleChooser(GameObject* root, MapManager* mm, GameManager* gm, MapPickerInfo* info,
                                      bool touch) {
  Chooser ch = MakeChooser(root, "Bundle Chooser", "NextPackID(false)", "NextPackID(true)", "SelectMapBundle()",
                           "choose", touch, mm, &MapManager::NextPackID, &MapManager::SelectMapBundle);
  AnimatedContainer* screen = ch.screen;
  GameObject* s = ch.root;
  GameObject* h = ch.header;
  Ref<MapManager> m(mm);
  Localised(Text(h, "Caption", {0.5f, 1}, {600, 44}, {0, -16}, 32, kCaption), "bundles");
  BasicLabel* name = Text(h, "Bundle Name", {0.5f, 0.5f}, {800, 90}, {0, -4}, 70, {1, 1, 1, 1}, HAlign::Center, true);
  BasicLabel* counter = Text(h, "Counter", {0.5f, 0}, {300, 50}, {0, 14}, 36, kGold, HAlign::Center, true);
  // Refresh rewrites the name through this pointer as well, while the counter is left to the
  // manager.
  mm->curBundleNameT = name;
  mm->curBundleT = counter;

  // Shown over the header's foot when the bundle needs unlocking.
  Image* badge = Panel(s, "Locked Badge", {0.5f, 1}, {340, 76}, {0, -270}, kDanger, 38);
  // Hangs 14 units under the header in both layouts: 36 + 220 = 256 against 270 when wide, 60 +
  // 220 = 280 against 294 when tall. Moving the header means moving this too.
  Responsive(badge->gameObject(), {{0.5f, 1}, {340, 76}, {0, -294}});
  Padlock(badge->gameObject(), {0, 0.5f}, {26, 0}, 40, {1, 1, 1, 0.95f})->GetComponent<RectTransform>()->pivot = {0, 0.5f};
  Localised(Text(badge->gameObject(), "Text", {1, 0.5f}, {250, 60}, {-20, 0}, 34, {1, 1, 1, 1}, HAlign::Center, true),
            "lockedBadge");
  // Off until Refresh finds a pack that is not unlocked.
  badge->gameObject()->SetActive(false);
  info->bundleLockedBadge = badge->gameObject();

  ButtonParts back = MakeButton(s, "BackToMainMenu()", "back", {0, 0}, {260, 120}, {40, 75}, kQuiet, 40);
  Responsive(back.button->gameObject(), {{0, 0}, {300, 120}, {40, 40}});
  Ref<GameManager> g(gm);
  back.button->onClick.AddListener([g] {
    if (GameManager* x = g.Get()) x->BackToMainMenu();
  });

  // The hidden preview mode: ten taps on the bundle counter's corner, then its start button.
  GameObject* easter = Node(s, "ClickEasterBtn()", {1, 0}, {140, 140}, {0, 0});
  auto* easterImg = easter->AddComponent<Image>();
  // Alpha 0 keeps the corner invisible, while the image still takes the pointer because
  // raycastTarget is left at its default, as on the visible buttons.
  easterImg->color = {0, 0, 0, 0};
  easter->AddComponent<Button>()->onClick.AddListener([m] {
    if (MapManager* c = m.Get()) c->ClickEasterBtn();
  });
  // The start button is a child of the corner, so switching the corner off takes both away. It
  // begins inactive, and the manager receives both objects; taps are only forwarded from here, not
  // counted.
  ButtonParts easterStart = MakeButton(easter, "StartEaster()", nullptr, {1, 0}, {120, 120}, {-10, 10}, kDanger, 56);
  easterStart.label->SetText("\u2605");
  easterStart.button->onClick.AddListener([m] {
    if (MapManager* c = m.Get()) c->StartEaster();
  });
  easterStart.button->gameObject()->SetActive(false);
  mm->easterPanel = easter;
  mm->easterStartBtn = easterStart.button->gameObject();
  return screen;
}

AnimatedContainer* BuildMapChooser(GameObject* root, MapManager* mm, MapPickerInfo* info, bool touch) {
  Chooser ch = MakeChooser(root, "Map Chooser", "NextMapID(false)", "NextMapID(true)", "StartSelectedLevel()", "start",
                           touch, mm, &MapManager::NextMapID, &MapManager::StartSelectedLevel);
  AnimatedContainer* screen = ch.screen;
  GameObject* s = ch.root;
  GameObject* h = ch.header;
  Ref<MapManager> m(mm);
  // bundleNameT and sizeT go to MapPickerInfo and are rewritten by its Refresh. The level counter
  // and the author label go to the map manager, though Refresh writes the author through that
  // pointer too.
  info->bundleNameT = Text(h, "Bundle Name", {0.5f, 1}, {780, 46}, {0, -16}, 34, kCaption);
  BasicLabel* level = Text(h, "Counter", {0.5f, 0.5f}, {400, 86}, {0, 2}, 72, kGold, HAlign::Center, true);
  BasicLabel* size = Text(h, "Size", {0.5f, 0}, {780, 44}, {0, 16}, 32, {1, 1, 1, 0.9f});
  mm->curLevelT = level;
  info->sizeT = size;
  mm->curAuthorT = Text(s, "Author", {0.5f, 1}, {780, 44}, {0, -262}, 30, {1, 1, 1, 0.85f});

  // Back to the bundles, top left.
  AnimatedContainer* showBundles = Holder(s, "Show Bundles", {0, 1}, {300, 120}, {40, -40});
  // The button sits in a container of its own, so the map manager can show or hide it apart from
  // the rest of the chooser.
  Responsive(showBundles->gameObject(), {{0, 0}, {300, 120}, {40, 40}});
  ButtonParts toBundles =
      MakeButton(showBundles->gameObject(), "ShowMapBundles()", "allBundles", {0.5f, 0.5f}, {300, 120}, {0, 0}, kQuiet, 36);
  toBundles.button->onClick.AddListener([m] {
    if (MapManager* c = m.Get()) c->ShowMapBundles();
  });
  mm->_showBundlesContainerBtn = showBundles;

  // Refresh switches this pair between the start text in orange and the watchAd text in red, so
  // one button serves both cases; its click calls StartSelectedLevel either way.
  info->startLabelT = ch.action.label;
  info->startImage = ch.action.image;

  // Challenge toggle, bottom left of the start button.
  AnimatedContainer* challenge = Holder(s, "Challenge", {0, 0}, {420, 150}, {40, 60});
  Responsive(challenge->gameObject(), {{0, 0}, {420, 150}, {40, 400}});
  GameObject* c = challenge->gameObject();
  auto* cbg = c->AddComponent<Image>();
  cbg->color = kPanel;
  cbg->cornerRadius = 28;
  cbg->raycastTarget = false;
  Toggle* tgl = UI::CreateToggle(c, "challengeModTgl");
  tgl->GetComponent<RectTransform>()->Place({0, 0.5f}, {110, 110}, {20, 0});
  if (auto* bg = tgl->GetComponent<Image>()) bg->cornerRadius = 26;
  // The cast is unchecked: it relies on UI::CreateToggle using an Image as the mark, and has to
  // change if that becomes another kind of Graphic.
  if (Graphic* mark = tgl->graphic.Get()) static_cast<Image*>(mark)->color = kGold;
  Localised(Text(c, "Caption", {1, 1}, {270, 60}, {-16, -16}, 40, {1, 1, 1, 1}, HAlign::Left, true), "challenge");
  Localised(Text(c, "Hint", {1, 0}, {270, 56}, {-16, 14}, 22, kCaption, HAlign::Left), "challengeHint")->wrap = true;
  mm->_challengeTgl = challenge;
  info->challengeModTgl = tgl;

  // Star thresholds and the best share, bottom right.
  AnimatedContainer* percentage = Holder(s, "Percentages", {1, 0}, {560, 150}, {-40, 60});
  Responsive(percentage->gameObject(), {{1, 0}, {440, 150}, {-40, 400}});
  GameObject* p = percentage->gameObject();
  auto* pbg = p->AddComponent<Image>();
  pbg->color = kPanel;
  pbg->cornerRadius = 28;
  pbg->raycastTarget = false;
  // Narrow enough for the tall layout's panel (440 wide): one label per star, "★ 50%", in order.
  GameObject* row = Node(p, "Stars", {0.5f, 1}, {420, 80}, {0, -10});
  // Centres at -140, 0 and 140 with a width of 136 leave 4 units between labels, and the outer
  // edges at 208 stay inside the row's half width of 210.
  for (int i = 0; i < 3; ++i) {
    const float x = -140.0f + 140.0f * static_cast<float>(i);
    info->thresholdT[i] = Text(row, "Threshold", {0.5f, 0.5f}, {136, 60}, {x, 0}, 34, kGold, HAlign::Center, true);
  }
  GameObject* best = Node(p, "Best", {0.5f, 0}, {520, 56}, {0, 12});
  Localised(Text(best, "Caption", {0, 0.5f}, {230, 50}, {20, 0}, 30, kCaption, HAlign::Right), "best");
  info->maxProgressT = Text(best, "Value", {1, 0.5f}, {230, 50}, {-20, 0}, 36, kGold, HAlign::Left, true);
  mm->_percentageContainer = percentage;
  // Looks the container up through the manager at each change instead of capturing it, so a
  // manager or panel that is gone is simply skipped.
  tgl->onValueChanged.AddListener([m](bool on) {
    MapManager* mgr = m.Get();
    if (!mgr) return;
    if (AnimatedContainer* pc = mgr->_percentageContainer.Get()) on ? pc->Show() : pc->Hide();
  });

  // The locked-bundle panel, over the middle of the screen.
  Image* locked = Panel(s, "Purchase Request", {0.5f, 0}, {760, 230}, {0, 250}, {0.10f, 0.06f, 0.07f, 0.88f});
  Responsive(locked->gameObject(), {{0.5f, 0}, {860, 250}, {0, 620}});
  GameObject* l = locked->gameObject();
  Padlock(l, {0, 0.5f}, {40, 0}, 90, kDanger)->GetComponent<RectTransform>()->pivot = {0, 0.5f};
  Localised(Text(l, "Title", {1, 1}, {580, 70}, {-30, -24}, 50, {1, 1, 1, 1}, HAlign::Left, true), "locked");
  Localised(Text(l, "Hint", {1, 0.5f}, {580, 50}, {-30, -12}, 30, kCaption, HAlign::Left), "lockedHint");
  BasicLabel* ready = Text(l, "Ad Ready", {1, 0}, {580, 48}, {-30, 16}, 30, {0.45f, 0.95f, 0.5f, 1}, HAlign::Left, true);
  Localised(ready, "adReady");
  // The manager gets the panel and the ready line as separate objects, so the line can be toggled
  // on its own inside the panel. The panel starts inactive, and the builders do not turn it on.
  mm->_purchaseReq = l;
  mm->_unlockAdReadyLabel = ready->gameObject();
  l->SetActive(false);
  return screen;
}

AnimatedContainer* BuildPauseMenu(GameObject* root, GameManager* gm) {
  // The pause menu listens to no signals; it is reached through gm->_pauseContainer, set at the
  // end of this function.
  AnimatedContainer* screen = Screen(root, "Pause Menu", true);
  GameObject* s = screen->gameObject();
  auto* dim = s->AddComponent<Image>();  // catches every click meant for the game behind
  dim->color = {0, 0, 0, 0.5f};
  screen->showDuration = 0.18f;
  screen->hideDuration = 0.14f;

  // Five buttons show (editor and rooms are not in this build): the card fits them.
  Image* card = Panel(s, "Card", {0.5f, 0.5f}, {640, 780}, {0, 0}, {0.07f, 0.09f, 0.14f, 0.95f}, 36);
  card->raycastTarget = true;
  GameObject* c = card->gameObject();
  BasicLabel* title = Localised(Text(c, "Title", {0.5f, 1}, {560, 100}, {0, -24}, 72, kGold, HAlign::Center, true), "paused");
  title->outline.width = 2;

  // Five visible buttons of 104 with four gaps of 18 need 592 units, which fits the 600 here; the
  // list starts 140 below the card's top and ends at 740 of 780. A sixth visible button would need
  // 714 and a taller card.
  GameObject* list = Node(c, "Buttons", {0.5f, 1}, {540, 600}, {0, -140});
  auto* column = list->AddComponent<VerticalLayoutGroup>();
  column->spacing = 18;
  column->childAlignment = {0.5f, 1};
  Ref<GameManager> g(gm);
  // One row of the button table; a null call makes a button without a listener, as LeaveRoom()
  // has.
  struct Entry {
    const char* name;
    const char* key;
    glm::vec4 color;
    void (GameManager::*call)();
  };
  const Entry entries[] = {
      {"Continue()", "continue", kPrimary, &GameManager::Continue},
      {"RestartLevel()", "restart", kSecondary, &GameManager::RestartLevel},
      {"BackToMapsMenu()", "toMaps", kQuiet, &GameManager::BackToMapsMenu},
      {"BackToMainMenu()", "toMainMenu", kQuiet, &GameManager::BackToMainMenu},
      {"BackToEditor()", "toEditor", kQuiet, &GameManager::BackToEditor},
      {"LeaveRoom()", "leaveRoom", kQuiet, nullptr},
      {"QuitGame()", "quit", kDanger, &GameManager::QuitGame},
  };
  // Keeps the objects in table order, because the lines after the loop pick them by index: 1
  // restart, 3 main menu, 4 editor, 5 leave room. Reordering or inserting an entry means updating
  // those indices, the array size and the loop bound.
  GameObject* made[7] = {};
  for (int i = 0; i < 7; ++i) {
    const Entry& e = entries[i];
    // The zero position does not matter, as the layout group on the list arranges its children in
    // a column. Only the first button is orange, so only it takes dark text.
    ButtonParts b = MakeButton(list, e.name, e.key, {0.5f, 1}, {540, 104}, {0, 0}, e.color, 44,
                               i == 0 ? kDark : glm::vec4(1, 1, 1, 1));
    if (auto call = e.call)
      b.button->onClick.AddListener([g, call] {
        if (GameManager* x = g.Get()) (x->*call)();
      });
    made[i] = b.button->gameObject();
  }
  made[4]->SetActive(false);  // the editor is not in this build
  made[5]->SetActive(false);  // nor rooms to leave

  auto* pm = s->AddComponent<PauseMenu>();
  pm->_restartBtn = made[1];
  pm->_menuBtn = made[3];
  pm->_leaveRoomBtn = made[5];
  // Escape closes the menu again, but only once it is fully open: the press that opened it
  // must not also close it.
  auto* esc = s->AddComponent<EscKeyPress>();
  esc->SetEnabled(false);
  esc->eventToPerform.AddListener([g] {
    if (GameManager* x = g.Get()) x->Continue();
  });
  Ref<PauseMenu> p(pm);
  // Opening is split in two: the menu is refreshed as the show animation starts, while
  // EnableEscBtn waits for onShown at its end. OnPauseMenuClose runs as soon as hiding starts, not
  // when it is over.
  screen->onShowStart.AddListener([p] {
    if (PauseMenu* x = p.Get()) {
      x->OnPauseMenuOpen();
      x->RefreshUI();
    }
  });
  screen->onShown.AddListener([p] {
    if (PauseMenu* x = p.Get()) x->EnableEscBtn();
  });
  screen->onHideStart.AddListener([p] {
    if (PauseMenu* x = p.Get()) x->OnPauseMenuClose();
  });
  gm->_pauseContainer = screen;
  gm->_PauseMenu = pm;
  return screen;
}

}  // namespace

// ---- MapPickerInfo ----

void MapPickerInfo::OnEnable() {
  // The listener captures this, so OnDisable has to remove it, or a language switch would call
  // into a disabled or destroyed component. With no LanguageManager at this moment nothing is
  // registered, and the next try comes with the next enable.
  if (LanguageManager* lm = LanguageManager::Instance)
    listener_ = lm->onChangeLang.AddListener([this] { Refresh(); });
}

void MapPickerInfo::OnDisable() {
  // The manager is looked up again because it may be gone by now. Zero stands for no listener, so
  // a second call removes nothing.
  if (LanguageManager* lm = LanguageManager::Instance; lm && listener_) lm->onChangeLang.RemoveListener(listener_);
  listener_ = 0;
}

bool MapPickerInfo::challengeOn() const {
  // A toggle that is gone counts as off.
  const Toggle* t = challengeModTgl.Get();
  return t && t->isOn();
}

void MapPickerInfo::Refresh() {
  // Everything is redrawn from the map manager's current pack and template. Each label is checked
  // on its own, so the ones that exist are updated even when another is gone.
  MapManager* mm = MapManager::instance;
  if (!mm) return;
  MapPackSO* pack = mm->CurrentPack();
  // No pack counts as not unlocked: the start button then shows its watchAd state, yet the badge
  // stays off because it also asks for a pack.
  const bool unlocked = pack && pack->isUnlocked();
  if (GameObject* badge = bundleLockedBadge.Get()) badge->SetActive(pack && !unlocked);
  if (BasicLabel* l = bundleNameT.Get()) l->SetText(pack ? pack->GetBundleName() : std::string());
  // The catalogue writes the bundle name only when it shows the bundles; a language switch
  // rewrites it here too.
  if (TextGraphic* l = mm->curBundleNameT.Get(); l && pack) l->SetText(pack->GetBundleName());
  const MapTemplate* t = mm->CurrentTemplate();
  // A template named Tower with 240 blocks gives the name, a middle dot, 240 and the translated
  // word for blocks. An empty name drops the dot as well, and without a template the label is
  // cleared.
  if (BasicLabel* l = sizeT.Get())
    l->SetText(t ? (t->name.empty() ? std::string() : t->name + "  \u00B7  ") + std::to_string(t->blockCount) + " " +
                       Tr("menu.blocks")
                 : std::string());
  if (TextGraphic* l = mm->curAuthorT.Get(); l && t) {
    // The instance is dereferenced unchecked, so a template must carry one. A developer's map, or
    // one with an empty username, gets the byDeveloper text; otherwise the author word, a colon
    // and the username are joined. Without a template the old text stays.
    const MapInstance& mi = *t->instance;
    l->SetText(mi.author == MapInstance::Creation::Developer || mi.username.empty()
                   ? Tr("menu.byDeveloper")
                   : Tr("menu.author") + ": " + mi.username);
  }
  // StarPercentage counts stars from 1 while the labels count from 0, so i = 0 asks for star 1,
  // and a result of 50 shows as a star and 50%. The template's campaign is used unchecked and must
  // be set.
  if (t)
    for (int i = 0; i < 3; ++i)
      if (BasicLabel* l = thresholdT[i].Get()) {
        l->SetText("\u2605 " + Percent(t->campaign->StarPercentage(i + 1)));
      }
  // For cmapid 7 the key is 0Level7Progress, and a level with no saved share reads as 0. The
  // spelling must match the saved key, or the best share shows as zero without any error.
  if (BasicLabel* l = maxProgressT.Get()) {
    // The campaign's own best share of this level (its bundle counter starts at 0).
    const float best = Prefs::GetFloat("0Level" + std::to_string(mm->cmapid) + "Progress", 0);
    l->SetText(DebriManager::FloatToPrecent(best));
  }
  if (BasicLabel* l = startLabelT.Get()) {
    const std::string key = unlocked ? "menu.start" : "menu.watchAd";
    // A label that carries a TextLanguage gets all three languages at once, so it goes on
    // following the language; if the key is not found it keeps its old text. A label without one
    // gets the current language only and relies on the next Refresh.
    if (auto* tl = l->GetComponent<TextLanguage>()) {
      if (const LocalisedText* text = LocalisedTexts::Find(key)) tl->SetTexts(text->ru, text->eng, text->cn);
    } else {
      l->SetText(Tr(key));
    }
  }
  if (Image* img = startImage.Get()) img->color = unlocked ? kPrimary : kDanger;
}

// ---- ResponsivePlace ----

void ResponsivePlace::LateUpdate() {
  RectTransform* rt = GetComponent<RectTransform>();
  if (!rt) return;
  const Canvas* canvas = nullptr;
  // Walks up from this object, itself included, to the nearest Canvas, so the choice follows the
  // shape of the canvas and not that of the parent.
  for (Transform* t = &transform(); t && !canvas; t = t->parent()) canvas = t->gameObject()->GetComponent<Canvas>();
  if (!canvas) return;
  const glm::vec2 size = canvas->size();
  // A canvas without a size yet is skipped before applied_ is set, so a later frame tries again.
  if (size.x <= 0 || size.y <= 0) return;
  // Only a canvas narrower than it is high counts as tall: 1080 by 1920 gives 1, while 1920 by
  // 1080 and a square give 0.
  const int mode = size.x < size.y ? 1 : 0;
  // The check runs each frame, but the rect is written only when the mode flips, so a position set
  // from code lasts until then.
  if (mode == applied_) return;
  applied_ = mode;
  const Placement& p = mode ? tall : wide;
  rt->Place(p.anchor, p.size, p.position);
}

// ---- building ----

AnimatedContainer* ShowOnlyInPlay(GameObject* canvas) {
  // A null canvas gives null back. Otherwise the canvas is hidden at once, appears when a map
  // starts, and leaves on the way to the menu or at the end of the level.
  if (!canvas) return nullptr;
  auto* c = canvas->AddComponent<AnimatedContainer>();
  c->startHidden = true;
  c->InstantHide();
  c->showOnSignals = {{"Map", "Start"}};
  c->hideOnSignals = {{"Play", "Menu"}, {"Level", "End"}};
  return c;
}

namespace {
BasicLabel* CampaignText(BasicLabel* l, const char* key) {
  // The same fallback as in Localised, with keys under "campaign.": a text that is not found shows
  // as its bare key.
  if (!LocalisedTexts::Apply(l, std::string("campaign.") + key)) l->SetText(key);
  return l;
}

// Three star glyphs showing a star bar image (kept invisible) the campaign fills.
Image* StarRow(GameObject* parent, const char* name, glm::vec2 anchor, glm::vec2 pos, float size) {
  // Star centres lie 1.1 of size apart, so three stars take 3.2 of size and fit the row's 3.4: at
  // size 120 the centres are -132, 0 and 132 and the row is 408 wide.
  GameObject* row = Node(parent, name, anchor, {size * 3.4f, size}, pos);
  auto* bar = row->AddComponent<Image>();
  // Alpha 0 hides the image itself, which serves through its fillAmount. The bar is what callers
  // get back and store in the campaign manager; the glyphs are reached through the view.
  bar->color = {1, 235.0f / 255.0f, 4.0f / 255.0f, 0};
  bar->fillAmount = 0;
  bar->raycastTarget = false;
  auto* view = row->AddComponent<StarBarView>();
  view->bar = bar;
  for (int i = 0; i < 3; ++i) {
    BasicLabel* star = Text(row, "Star", {0.5f, 0.5f}, {size, size}, {(static_cast<float>(i) - 1) * size * 1.1f, 0}, size);
    star->bestFit = false;
    star->SetText("\u2605");
    star->outline.width = 2;
    star->outline.color = {0, 0, 0, 0.5f};
    view->stars[i] = star;
  }
  return bar;
}

// The end-of-level screen: the stars of the run and the record, the destroyed share, the money
// earned and the way on. And, in play, the campaign's star bar, thresholds and firepower.
void BuildCampaignScreens(GameObject* root, GameWorld& world) {
  CampaignManager* cm = world.campaignManager;
  MoneyManager* money = world.moneyManager;
  GameManager* gm = world.gameManager;
  // Without a campaign manager neither the in-play stars nor the end screen is made; an absent
  // money manager only leaves out the amounts and the balance row.
  if (!cm) return;

  // In play: stars so far against the first three thresholds, and the firepower left.
  GameObject* inPlay = Node(root, "Campaign Stars", {0.5f, 1}, {520, 150}, {0, -150});
  // This block hangs on the menus canvas, not on the HUD, so the HUD's container does not reach it
  // and it needs the same signals of its own.
  auto* inPlayScreen = inPlay->AddComponent<AnimatedContainer>();
  inPlayScreen->startHidden = true;
  inPlayScreen->InstantHide();
  inPlayScreen->showOnSignals = {{"Map", "Start"}};
  inPlayScreen->hideOnSignals = {{"Play", "Menu"}, {"Level", "End"}};
  Image* starPanel = Panel(inPlay, "Star Panel", {0.5f, 1}, {520, 120}, {0, 0});
  cm->starsProgress = StarRow(starPanel->gameObject(), "starsProgress", {0.5f, 1}, {0, -34}, 52);
  // Steps of 57 follow the star spacing above, 52 times 1.1 = 57.2, so each threshold sits under
  // its star. A change of the star size has to be repeated here.
  for (int i = 0; i < 3; ++i)
    cm->pregressForStarsT[i] = Text(starPanel->gameObject(), "Threshold", {0.5f, 0}, {120, 40},
                                    {(static_cast<float>(i) - 1) * 57.0f, 12}, 24, kCaption);
  // Anchored by its right edge 170 past the star block's right side; being 150 wide, it starts 20
  // units beyond the stars.
  Image* fire = Panel(inPlay, "_firePowerLabel", {1, 1}, {150, 120}, {170, 0});
  CampaignText(Text(fire->gameObject(), "Caption", {0.5f, 1}, {140, 40}, {0, -8}, 24, kCaption), "firepower");
  // The Weaponry instance must exist before the menus are built: this is tried once, and without
  // it the panel has a caption but no value label.
  if (Weaponry* w = Weaponry::instance)
    w->firePowerCampaignT = Text(fire->gameObject(), "Value", {0.5f, 0}, {140, 64}, {0, 10}, 50, kGold, HAlign::Center, true);
  cm->_firePowerLabel = fire->gameObject();
  fire->gameObject()->SetActive(false);
  AnimatedContainer* record = Holder(inPlay, "newRecordLabel", {0.5f, 0}, {300, 50}, {0, -26});
  CampaignText(Text(record->gameObject(), "Label", {0.5f, 0.5f}, {300, 50}, {0, 0}, 30, kPrimary, HAlign::Center, true),
               "newRecord");
  // Holder leaves its container visible, so the record line has to be hidden explicitly.
  record->InstantHide();
  cm->newRecordLabel = record;

  // The end of a level.
  AnimatedContainer* end = Screen(root, "endLevelView", true);
  // No signals are set on this screen: the campaign manager gets the container, and the three
  // buttons at its foot hide it themselves.
  cm->endLevelView = end;
  GameObject* e = end->gameObject();
  auto* dim = e->AddComponent<Image>();
  dim->color = {0, 0, 0, 0.45f};
  Image* card = Panel(e, "endLevelCanvasSolo", {0.5f, 0.5f}, {980, 700}, {0, 0}, kPanelLight, 40);
  Responsive(card->gameObject(), {{0.5f, 0.5f}, {980, 1100}, {0, 0}});
  GameObject* c = card->gameObject();
  cm->endLevelCanvasSolo = c;
  // Caption and number meet near the centre: the caption spans -430 to -10 aligned right, the
  // number 10 to 210 aligned left, so the gap stays 20 whatever the length of the translated word.
  GameObject* titleRow = Node(c, "Title", {0.5f, 1}, {900, 90}, {0, -30});
  CampaignText(Text(titleRow, "Caption", {0.5f, 0.5f}, {420, 90}, {-220, 0}, 60, {1, 1, 1, 1}, HAlign::Right, true), "level");
  cm->levelT = Text(titleRow, "levelT", {0.5f, 0.5f}, {200, 90}, {110, 0}, 64, kGold, HAlign::Left, true);

  GameObject* stars = Node(c, "Stars", {0.5f, 1}, {900, 190}, {0, -150});
  cm->levelEndStars = StarRow(stars, "levelEndStars", {0.5f, 0.5f}, {0, 24}, 120);
  GameObject* recordRow = Node(stars, "Record", {0.5f, 0}, {600, 44}, {0, -6});
  CampaignText(Text(recordRow, "Caption", {0.5f, 0.5f}, {300, 44}, {-160, 0}, 28, kCaption, HAlign::Right), "record");
  cm->levelEndRecordStars = StarRow(recordRow, "levelEndRecordStars", {0.5f, 0.5f}, {80, 0}, 40);
  // The manager gets the whole block, the stars of the run and the record row together, so
  // switching it off takes both away.
  cm->starsCompletionReqPanel = stars;

  // In this 900-wide row the two panels span 20 to 440 and 460 to 880, which leaves 20 units
  // between them and at each end.
  GameObject* result = Node(c, "Result", {0.5f, 0.5f}, {900, 130}, {0, -62});
  Image* share = Panel(result, "Destroyed", {0, 0.5f}, {420, 130}, {20, 0}, kPanel, 26);
  CampaignText(Text(share->gameObject(), "Caption", {0.5f, 1}, {380, 44}, {0, -8}, 28, kCaption), "destroyed");
  cm->runningProgressT = Text(share->gameObject(), "runningProgressT", {0.5f, 0}, {380, 74}, {0, 8}, 60, kGold, HAlign::Center, true);
  Image* earned = Panel(result, "Earned", {1, 0.5f}, {420, 130}, {-20, 0}, kPanel, 26);
  CampaignText(Text(earned->gameObject(), "Caption", {0.5f, 1}, {380, 44}, {0, -8}, 28, kCaption), "earned");
  if (money) {
    money->moneyEarnedEndLevelT = Text(earned->gameObject(), "moneyEarnedEndLevelT", {0.5f, 0}, {380, 74}, {0, 8}, 60,
                                       {0.55f, 0.95f, 0.55f, 1}, HAlign::Center, true);
    GameObject* balance = Node(c, "Balance", {0.5f, 0.5f}, {600, 44}, {0, -160});
    CampaignText(Text(balance, "Caption", {0.5f, 0.5f}, {300, 44}, {-160, 0}, 28, kCaption, HAlign::Right), "balance");
    money->moneyBalanceT = Text(balance, "moneyBalanceT", {0.5f, 0.5f}, {240, 44}, {130, 0}, 32, {1, 1, 1, 1}, HAlign::Left, true);
    money->moneyCanvas = Holder(c, "Money", {0.5f, 0.5f}, {10, 10}, {0, 0});
  }

  Ref<CampaignManager> campaign(cm);
  Ref<GameManager> game(gm);
  // Three buttons of 280 share the 920 units as 20 to 300, 320 to 600 and 620 to 900, each 20
  // apart.
  GameObject* buttons = Node(c, "Buttons", {0.5f, 0}, {920, 130}, {0, 40});
  ButtonParts maps = MakeButton(buttons, "BackToMapsMenu()", nullptr, {0, 0.5f}, {280, 120}, {20, 0}, kQuiet, 36);
  CampaignText(maps.label, "maps");
  // end is captured as a plain pointer, which relies on the button sitting inside that screen and
  // not outliving it; the managers live elsewhere and are held by Ref. The listener hides the
  // screen itself because it has no hide signals.
  maps.button->onClick.AddListener([game, end] {
    end->Hide();
    if (GameManager* g = game.Get()) g->BackToMapsMenu();
  });
  ButtonParts retry = MakeButton(buttons, "RetryLevel()", nullptr, {0.5f, 0.5f}, {280, 120}, {0, 0}, kSecondary, 36);
  CampaignText(retry.label, "retry");
  retry.button->onClick.AddListener([campaign, end] {
    end->Hide();
    if (CampaignManager* x = campaign.Get()) x->RetryLevel();
  });
  ButtonParts next = MakeButton(buttons, "NextLevel()", nullptr, {1, 0.5f}, {280, 120}, {-20, 0}, kPrimary, 36, kDark);
  CampaignText(next.label, "next");
  next.button->onClick.AddListener([campaign, end] {
    end->Hide();
    if (CampaignManager* x = campaign.Get()) x->NextLevel();
  });
  cm->nextLvlBtn = next.button;
}
}  // namespace

MenuScreens BuildMenus(Scene& scene, GameWorld& world, bool touch) {
  MenuScreens out;
  // The map and game managers must exist, as they are used unchecked here and in the builders. The
  // campaign manager and the HUD may be null, and their parts are then left out.
  MapManager* mm = world.mapManager;
  GameManager* gm = world.gameManager;
  Canvas* canvas = UI::CreateCanvas(scene, "Menus", {1920, 1080}, 0.5f);
  canvas->sortOrder = 20;  // over the HUD and the touch controls, under the log line
  GameObject* root = canvas->gameObject();
  out.canvas = root;

  // Created before the choosers because they store their labels, badge and toggle in it while they
  // are being built.
  auto* info = root->AddComponent<MapPickerInfo>();
  out.info = info;
  mm->pickerInfo = info;

  out.mainMenu = BuildMainMenu(root, mm, gm, touch);
  // Both choosers live in one screen that leaves with play and with the main menu; each keeps
  // its own state meanwhile, so the way back from a run finds the chooser it left.
  AnimatedContainer* catalogue = Screen(root, "Catalogue", true);
  catalogue->showOnSignals = {{"Menu", "Maps"}};
  catalogue->hideOnSignals = {{"Play", "Menu"}, {"Map", "Start"}};
  out.catalogue = catalogue;
  out.bundleChooser = BuildBundleChooser(catalogue->gameObject(), mm, gm, info, touch);
  // The manager holds each chooser apart from the catalogue around them, so one can be swapped for
  // the other while the catalogue stays shown.
  mm->_selectMapBundleContainer = out.bundleChooser;
  out.mapChooser = BuildMapChooser(catalogue->gameObject(), mm, info, touch);
  mm->_selectMapContainer = out.mapChooser;
  out.pause = BuildPauseMenu(root, gm);
  // Has to follow BuildMapChooser, which creates the toggle; before that the campaign manager
  // would receive an empty reference.
  if (CampaignManager* cm = world.campaignManager) cm->challengeModTgl = info->challengeModTgl;

  // In play: the HUD, with a pause button of its own on the desktop (phones have one among the
  // touch controls).
  if (world.hud) {
    AnimatedContainer* playing = ShowOnlyInPlay(world.hud);
    gm->_playingContainer = playing;
    out.playing = playing;
    if (!touch) {
      // Left of the time panel, where the phones have theirs.
      ButtonParts pause = MakeButton(world.hud, "PauseMenu()", nullptr, {1, 1}, {104, 104}, {-404, -28}, kPanel, 40);
      // Half of 104 makes the button a disc, where MakeButton's cap would stop at 34.
      pause.image->cornerRadius = 52;
      pause.label->SetText("II");
      Ref<GameManager> g(gm);
      pause.button->onClick.AddListener([g] {
        if (GameManager* x = g.Get()) x->PauseMenu();
      });
    }
  }
  BuildCampaignScreens(root, world);
  // Runs after the HUD branch, which sets _playingContainer; without a HUD it passes on whatever
  // the game manager already held.
  if (CampaignManager* cm = world.campaignManager) cm->playingContainer = gm->_playingContainer;
  return out;
}

}  // namespace qorm
