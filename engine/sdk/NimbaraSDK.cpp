/*
 * Holds the shared SDK instance and hands its queued listener actions to the frame loop.
 * Subclasses queue actions with Post, and SdkSystem pumps whichever instance is current, so
 * replacing the instance needs no new registration. Install builds the instance, attaches the
 * frame system to the scene if it has none yet, and then makes the new instance current.
 */
#include "engine/sdk/NimbaraSDK.h"

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/sdk/DevNimbaraSDK.h"
#include "engine/sdk/SubstituteSDK.h"
#ifdef QORM_SDK_HAS_INPUT
#include "engine/input/InputSystem.h"
#endif

namespace qorm {

namespace {

std::unique_ptr<NimbaraSDK>& Current() {
  static std::unique_ptr<NimbaraSDK> sdk;
  return sdk;
}

bool g_delivering = false;

// Delivers the SDK's actions early in every frame, after input and before the components.
class SdkSystem : public FrameSystem {
 public:
  static constexpr int kOrder = -50;
  void BeginFrame() override { NimbaraSDK::GetInstance()->Pump(); }
};

// Keeps the delivery exactly as long as its scene.
class SdkSystemHost : public Component {
  QORM_COMPONENT(SdkSystemHost)
 public:
  SdkSystemHost() = default;
  SdkSystemHost(const SdkSystemHost& o) : Component(o) {}  // a copy owns no system
  std::shared_ptr<SdkSystem> system;
  void OnDestroy() override {
    // The scene was given a bare pointer, so the system is unregistered before it is released.
    if (system && gameObject() && gameObject()->scene()) gameObject()->scene()->RemoveSystem(system.get());
    system.reset();
  }
};

}  // namespace

NimbaraSDK::~NimbaraSDK() = default;

NimbaraSDK* NimbaraSDK::GetInstance() {
  auto& sdk = Current();
  if (!sdk) sdk = std::make_unique<SubstituteSDK>();
  return sdk.get();
}

NimbaraSDK* NimbaraSDK::SetInstance(std::unique_ptr<NimbaraSDK> sdk) {
  Current() = std::move(sdk);
  return GetInstance();
}

NimbaraSDK* NimbaraSDK::Install(Scene& scene, const std::string& kind) {
  std::unique_ptr<NimbaraSDK> sdk;
  if (kind == "dev") {
    sdk = std::make_unique<DevNimbaraSDK>();
  } else {
    if (kind != "substitute") Log::Warning("SDK: unknown kind '", kind, "'; using the substitute");
    sdk = std::make_unique<SubstituteSDK>();
  }
  // A host that already has a system is enough: a second one would pump twice a frame. A copied
  // host has no system and does not count.
  bool installed = false;
  for (const auto& obj : scene.objects())
    if (auto* host = obj->GetComponent<SdkSystemHost>()) installed |= host->system != nullptr;
  if (!installed) {
    auto* host = scene.CreateObject("NimbaraSDK")->AddComponent<SdkSystemHost>();
    host->system = std::make_shared<SdkSystem>();
    scene.AddSystem(host->system.get(), SdkSystem::kOrder);
  }
  Log::Info("SDK: ", sdk->kind());
  return SetInstance(std::move(sdk));
}

void NimbaraSDK::Post(std::function<void()> action) { queue_.push_back(std::move(action)); }

void NimbaraSDK::Pump() {
  // Tick runs before the swap, so what it posts is delivered in this same frame.
  Tick();
  running_.swap(queue_);  // actions posted while these run wait for the next frame
  g_delivering = true;
  for (auto& a : running_)
    if (a) a();
  g_delivering = false;
  // Must be empty before the next swap, or queue_ would get these actions back and run them again.
  running_.clear();
}

bool NimbaraSDK::delivering() { return g_delivering; }

void NimbaraSDK::QuitApplication() {
  Log::Info("SDK: quitting the application");
#ifdef QORM_SDK_HAS_INPUT
  InputSystem::RequestQuit();
#endif
}

}  // namespace qorm
