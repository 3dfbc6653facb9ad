#pragma once
// MeshRenderer: draws its mesh with one material per submesh at its object's transform.
// Renderers sharing a (mesh, material) pair are drawn as one instanced batch.
// Threading: main thread only.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/detail/Registry.h"

namespace qorm {

class MeshRenderer : public Component {
  QORM_COMPONENT(MeshRenderer)
 public:
  std::shared_ptr<Mesh> mesh;
  // Material i draws submesh i; a submesh past the end uses the last material.
  std::vector<std::shared_ptr<Material>> materials;
  bool castShadows = true;

  MeshRenderer() = default;
  MeshRenderer(std::shared_ptr<Mesh> m, std::shared_ptr<Material> mat) : mesh(std::move(m)), materials{std::move(mat)} {}

  std::shared_ptr<Material> material() const { return materials.empty() ? nullptr : materials[0]; }
  void SetMaterial(std::shared_ptr<Material> m);
  // World-space box around the mesh (an upper bound under rotation).
  Bounds worldBounds() const;

  static const std::vector<MeshRenderer*>& all() { return detail::Registry<MeshRenderer>::List(); }
  void OnEnable() override;
  void OnDisable() override;
  ~MeshRenderer() override;

 private:
  friend struct MeshRendererSlotOf;
  detail::RegistrySlot slot_;
};

}  // namespace qorm
