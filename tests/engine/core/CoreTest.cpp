/*
 * Pins down the order in which a scene calls its components and systems, and how objects are
 * activated, copied, found and destroyed. Small probe components append their calls to one global
 * list, which tests compare with the expected sequence. Frame lengths are passed in by hand, so
 * the results do not depend on the machine's clock. The fixture clears the list before each test
 * and gives each one its own scene; the log sink test at the end needs neither.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"

using namespace qorm;

namespace {
std::vector<std::string> g_events;

// The id is read at the moment of each call, so what runs inside AddComponent is logged as "r"
// even if the test renames the recorder straight afterwards. Start also records the frame number,
// which shows in which frame it ran.
struct Recorder : Component {
  QORM_COMPONENT(Recorder)
  std::string id = "r";
  void Awake() override { g_events.push_back(id + ".Awake"); }
  void OnEnable() override { g_events.push_back(id + ".OnEnable"); }
  void Start() override { g_events.push_back(id + ".Start@" + std::to_string(Time::frameCount())); }
  void FixedUpdate() override { g_events.push_back(id + ".FixedUpdate"); }
  void Update() override { g_events.push_back(id + ".Update"); }
  void LateUpdate() override { g_events.push_back(id + ".LateUpdate"); }
  void OnDisable() override { g_events.push_back(id + ".OnDisable"); }
  void OnDestroy() override { g_events.push_back(id + ".OnDestroy"); }
};

// Logs a system's own phases into the same list, so their place among the component calls can be
// checked.
struct SystemProbe : FrameSystem {
  void BeginFrame() override { g_events.push_back("sys.Begin"); }
  void FixedStep(float) override { g_events.push_back("sys.Physics"); }
  void LateFrame() override { g_events.push_back("sys.Late"); }
  void Render() override { g_events.push_back("sys.Render"); }
  void EndFrame() override { g_events.push_back("sys.End"); }
};

// Creates its child once, in the middle of an Update pass. The rename comes after AddComponent, so
// the child's Awake appears as "r.Awake" and its later calls under "late".
struct Spawner : Component {
  QORM_COMPONENT(Spawner)
  bool done = false;
  void Update() override {
    if (done) return;
    done = true;
    auto* r = gameObject()->scene()->CreateObject("child")->AddComponent<Recorder>();
    r->id = "late";
  }
};

struct UpdateOnly : Component {
  QORM_COMPONENT(UpdateOnly)
  std::string id;
  void Update() override { g_events.push_back(id + ".Update"); }
};

struct Quiet : Component {
  QORM_COMPONENT(Quiet)
};

// Destroys another component while the Update pass is still running. The pointer is cleared at
// once because it dangles after DestroyImmediate.
struct Killer : Component {
  QORM_COMPONENT(Killer)
  Component* victim = nullptr;
  void Update() override {
    if (victim) gameObject()->scene()->DestroyImmediate(victim);
    victim = nullptr;
  }
};

// Holds a reference in each form that copying has to handle: to an object, to a component, and in
// a vector.
struct Linker : Component {
  QORM_COMPONENT(Linker)
  Ref<GameObject> inside;
  Ref<GameObject> outside;
  Ref<Linker> sibling;
  std::vector<Ref<GameObject>> list;
};

class CoreTest : public ::testing::Test {
 protected:
  // The list is global and outlives the fixture, so events from the test before would otherwise
  // remain in it.
  void SetUp() override { g_events.clear(); }
  Scene scene;
};
}  // namespace

TEST_F(CoreTest, FrameRunsPhasesInOrder) {
  SystemProbe probe;
  scene.AddSystem(&probe);
  Time::SetFixedDeltaTime(0.01f);
  scene.CreateObject("a")->AddComponent<Recorder>();
  // Awake and OnEnable run inside AddComponent because the object is active; Start waits for the
  // first frame.
  EXPECT_EQ(g_events, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
  g_events.clear();
  scene.Frame(0.015);  // one fixed step
  // Start comes before even the first FixedUpdate, and the systems' fixed step follows the
  // components' FixedUpdate.
  EXPECT_EQ(g_events, (std::vector<std::string>{"sys.Begin", "r.Start@0", "r.FixedUpdate", "sys.Physics", "r.Update",
                                                "r.LateUpdate", "sys.Late", "sys.Render", "sys.End"}));
  g_events.clear();
  scene.Frame(0.015);  // accumulator 0.005 + 0.015 = two steps
  EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "r.FixedUpdate"), 2);
  EXPECT_EQ(Time::frameCount(), 2u);
  // The probe is a local and dies before the fixture's scene, so the scene must not keep a pointer
  // to it.
  scene.RemoveSystem(&probe);
}

TEST_F(CoreTest, ComponentCreatedDuringFrameStartsNextFrame) {
  scene.CreateObject("s")->AddComponent<Spawner>();
  scene.Frame(0.02);  // frame 0: spawner creates "late" in Update
  // This is the child's Awake, logged under the default id, and it proves that the child was
  // really created in this frame.
  EXPECT_NE(std::find(g_events.begin(), g_events.end(), "r.Awake"), g_events.end());
  EXPECT_EQ(std::find(g_events.begin(), g_events.end(), "late.Start@0"), g_events.end());
  EXPECT_EQ(std::find(g_events.begin(), g_events.end(), "late.Update"), g_events.end());
  g_events.clear();
  scene.Frame(0.02);
  ASSERT_FALSE(g_events.empty());
  // Start must be the very first event of frame 1, ahead of any Update of the child.
  EXPECT_EQ(g_events.front(), "late.Start@1");
}

TEST_F(CoreTest, PerFrameCallsSurviveQuietNeighboursDestroysAndSwitching) {
  GameObject* a = scene.CreateObject("a");
  auto* u1 = a->AddComponent<UpdateOnly>();
  u1->id = "u1";
  a->AddComponent<Quiet>();  // no per-frame methods: dropped from the passes after its first calls
  auto* killer = scene.CreateObject("b")->AddComponent<Killer>();
  auto* u2 = scene.CreateObject("c")->AddComponent<UpdateOnly>();
  u2->id = "u2";
  killer->victim = u2;  // started before u2, so it runs first
  scene.Frame(0.02);
  // u2 is destroyed earlier in the same pass, so it must not be called even once.
  EXPECT_EQ(g_events, (std::vector<std::string>{"u1.Update"}));
  for (int i = 0; i < 3; ++i) scene.Frame(0.02);
  // One event from the first frame plus one from each of the next three. A surviving u2 would push
  // the count higher.
  EXPECT_EQ(g_events.size(), 4u);
  g_events.clear();
  // Covers both ways of silencing a component: first the whole object is switched off, then the
  // object is on again but the component itself is disabled.
  a->SetActive(false);
  scene.Frame(0.02);
  a->SetActive(true);
  u1->SetEnabled(false);
  scene.Frame(0.02);
  EXPECT_TRUE(g_events.empty());
  u1->SetEnabled(true);
  scene.Frame(0.02);
  // Exactly one call after all the switching, so the component has neither dropped out of the pass
  // nor been entered twice.
  EXPECT_EQ(g_events, (std::vector<std::string>{"u1.Update"}));
}

TEST_F(CoreTest, MaximumDeltaTimeCapsGameTime) {
  Time::SetFixedDeltaTime(0.02f);
  scene.Frame(5.0);
  // The 5 s frame is cut to a third of a second of game time while unscaled time keeps all 5 s.
  // Only the capped part feeds the fixed steps: 0.3333 / 0.02 = 16.7, so 16 whole steps.
  EXPECT_NEAR(Time::time(), 0.3333f, 1e-3);
  EXPECT_NEAR(Time::unscaledTime(), 5.0f, 1e-6);
  EXPECT_EQ(Time::fixedStepCount(), 16u);
}

TEST_F(CoreTest, InactiveObjectsGetNothingAndActivationRunsAwake) {
  GameObject* parent = scene.CreateObject("p");
  GameObject* child = scene.CreateObject("c", parent);
  parent->SetActive(false);
  EXPECT_FALSE(child->activeInHierarchy());
  // Added below an inactive parent, so even Awake is held back until the parent is switched on.
  auto* r = child->AddComponent<Recorder>();
  scene.Frame(0.02);
  EXPECT_TRUE(g_events.empty());
  parent->SetActive(true);
  EXPECT_EQ(g_events, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
  parent->SetActive(false);
  EXPECT_EQ(g_events.back(), "r.OnDisable");
  // No frame ran while the object was active, so Start was never due, although Awake, OnEnable and
  // OnDisable all ran.
  EXPECT_FALSE(r->started());
}

TEST_F(CoreTest, DestroyIsDeferredAndRefsDie) {
  GameObject* a = scene.CreateObject("a");
  GameObject* b = scene.CreateObject("b", a);
  b->AddComponent<Recorder>();
  // References to the object, its child and the child's component: destroying the parent has to
  // end all three.
  Ref<GameObject> ra(a), rb(b);
  Ref<Recorder> rc(b->GetComponent<Recorder>());
  scene.Destroy(a);
  // Still alive right after the call; the object goes during the next frame.
  EXPECT_TRUE(ra.IsAlive());
  scene.Frame(0.02);
  EXPECT_FALSE(ra.IsAlive());
  EXPECT_FALSE(rb.IsAlive());
  EXPECT_FALSE(rc);
  EXPECT_EQ(g_events.back(), "r.OnDestroy");
  EXPECT_EQ(scene.objectCount(), 0u);

  GameObject* c = scene.CreateObject("c");
  Ref<GameObject> rcObj(c);
  scene.DestroyImmediate(c);
  // DestroyImmediate needs no frame, and the reference is dead as soon as it returns.
  EXPECT_FALSE(rcObj.IsAlive());
}

TEST_F(CoreTest, DelayedDestroyUsesScaledTime) {
  GameObject* a = scene.CreateObject("a");
  Ref<GameObject> ra(a);
  scene.Destroy(a, 0.5f);
  Time::SetTimeScale(0.5f);
  for (int i = 0; i < 50; ++i) scene.Frame(0.01);  // 0.25 s of game time
  EXPECT_TRUE(ra.IsAlive());
  // Another 60 frames add 0.3 s of game time, 0.55 s in all, which passes the 0.5 s delay. In
  // unscaled time the delay would have ended during the first loop.
  for (int i = 0; i < 60; ++i) scene.Frame(0.01);
  EXPECT_FALSE(ra.IsAlive());
}

TEST_F(CoreTest, InstantiateRemapsInsideRefsAndKeepsOutsideOnes) {
  GameObject* outside = scene.CreateObject("outside");
  GameObject* prefab = scene.CreateObject("prefab");
  GameObject* part = scene.CreateObject("part", prefab);
  part->transform().SetLocalPosition({1, 2, 3});
  auto* l = prefab->AddComponent<Linker>();
  auto* l2 = part->AddComponent<Linker>();
  l->inside = part;
  l->outside = outside;
  l->sibling = l2;
  l->list = {Ref<GameObject>(part), Ref<GameObject>(outside)};
  // Marking the root switches off the whole hierarchy, children included, so the template itself
  // stays dormant.
  prefab->MarkAsPrefab();
  EXPECT_FALSE(part->activeInHierarchy());

  GameObject* copy = scene.Instantiate(prefab, {10, 0, 0}, glm::quat(1, 0, 0, 0));
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->activeInHierarchy());
  GameObject* copyPart = copy->transform().GetChild(0)->gameObject();
  auto* cl = copy->GetComponent<Linker>();
  // References to objects within the prefab must lead to the copy's own counterparts, while those
  // leading out of it still name the same object, inside the vector too.
  EXPECT_EQ(cl->inside.Get(), copyPart);
  EXPECT_EQ(cl->outside.Get(), outside);
  EXPECT_EQ(cl->sibling.Get(), copyPart->GetComponent<Linker>());
  EXPECT_EQ(cl->list[0].Get(), copyPart);
  EXPECT_EQ(cl->list[1].Get(), outside);
  // The part keeps its local x of 1 under a root placed at x = 10.
  EXPECT_NEAR(copyPart->transform().position().x, 11.0f, 1e-5);
  // The template keeps its own references.
  EXPECT_EQ(l->inside.Get(), part);

  // Asking for an inactive copy must not skip the remapping of its references.
  GameObject* dormant = scene.Instantiate(prefab, nullptr, false);
  EXPECT_FALSE(dormant->activeInHierarchy());
  EXPECT_EQ(dormant->GetComponent<Linker>()->inside.Get(), dormant->transform().GetChild(0)->gameObject());
}

TEST_F(CoreTest, TransformHierarchyAndEulerAngles) {
  GameObject* a = scene.CreateObject("a");
  GameObject* b = scene.CreateObject("b", a);
  a->transform().SetPosition({1, 0, 0});
  a->transform().SetEulerAngles({0, 90, 0});
  b->transform().SetLocalPosition({0, 0, 1});
  // Yaw 90 turns forward (+Z) to the right (+X).
  EXPECT_NEAR(b->transform().position().x, 2.0f, 1e-5);
  EXPECT_NEAR(b->transform().position().z, 0.0f, 1e-5);
  EXPECT_NEAR(a->transform().forward().x, 1.0f, 1e-5);
  // Positive pitch looks down.
  a->transform().SetEulerAngles({30, 0, 0});
  EXPECT_LT(a->transform().forward().y, 0);
  struct Case { glm::vec3 e; } cases[] = {{{10, 20, 30}}, {{350, 45, 0}}, {{0, 270, 15}}, {{80, 10, 5}}};
  for (auto& c : cases) {
    // Different angle triples can describe the same rotation, so the angles are turned back into
    // quaternions before comparing. The absolute value is needed because q and -q are the same
    // rotation.
    glm::vec3 back = EulerFromQuat(QuatFromEuler(c.e));
    glm::quat q1 = QuatFromEuler(c.e), q2 = QuatFromEuler(back);
    EXPECT_NEAR(std::abs(glm::dot(q1, q2)), 1.0f, 1e-4) << c.e.x << "," << c.e.y << "," << c.e.z;
  }
  // Reparenting keeps the world pose.
  glm::vec3 before = b->transform().position();
  // Only the parent changes: the child keeps its place in the world, and the old parent no longer
  // counts it.
  b->transform().SetParent(nullptr);
  EXPECT_NEAR(glm::distance(before, b->transform().position()), 0.0f, 1e-5);
  EXPECT_EQ(a->transform().childCount(), 0u);
}

TEST_F(CoreTest, FindObjectsOfTypeSeesActiveOnly) {
  scene.CreateObject("a")->AddComponent<Recorder>();
  GameObject* b = scene.CreateObject("b");
  b->AddComponent<Recorder>();
  b->SetActive(false);
  EXPECT_EQ(scene.FindObjectsOfType<Recorder>().size(), 1u);
  // Searching by the base type finds derived components as well, but it skips the inactive object
  // just the same.
  EXPECT_EQ(scene.FindObjectsOfType<Component>().size(), 1u);
}

TEST(LogTest, MemorySinkCollectsLines) {
  MemoryLogSink sink;
  // Raises the stderr threshold so that the test's own lines stay out of the output. The sink must
  // still collect them, and the level goes back to Info at the end.
  Log::SetStderrLevel(LogLevel::Error);
  Log::Warning("Missing font ", 3);
  Log::Info("ok");
  EXPECT_EQ(sink.Count(LogLevel::Warning, "Missing font 3"), 1);
  EXPECT_EQ(sink.Count("ok"), 1);
  Log::SetStderrLevel(LogLevel::Info);
}
