#pragma once
// What a block is made of: health, joint strength, mass, looks, burnability and break sound.
#include <cstdint>
#include <memory>
#include <string>

namespace qorm {

class Material;

class MaterialType {
 public:
  enum class Category : int32_t { None = 0, Galss = 1, Stone = 2, Metal = 3, Wood = 4 };

  std::string name;
  std::string sprite;  // icon name on the editor's material card
  std::shared_ptr<Material> mainMaterial;
  std::shared_ptr<Material> innerMaterial;
  std::string description;
  std::string descriptionRU;
  float health = 100;
  float connectionMultiplier = 1;
  float massMultiplier = 1;
  bool singleMaterial = true;
  bool burnable = false;
  std::shared_ptr<Material> flammable_BurningMat_Animated;
  std::shared_ptr<Material> fire_Burning;
  std::shared_ptr<Material> fire_Burnt;
  Category category = Category::None;

  // Russian text when the stored language is "RU" (the default), otherwise the other one.
  const std::string& GetDescription() const;
};

}  // namespace qorm
