#pragma once
// Everything the player can own. Ownership is a marker key in the stored settings: only its
// presence counts, never its value.
#include <memory>
#include <string>
#include <vector>

namespace qorm {

class UITexture;

class Goods {
 public:
  virtual ~Goods() = default;
  std::string goodsName;
  std::shared_ptr<UITexture> sprite;
  bool isPurchased = false;
  bool isDefault = false;
  std::vector<std::string> unlockKeys;

  virtual void Purchase() = 0;
  virtual bool isUnlocked() = 0;

  // Marker helpers shared by every kind of goods.
  static bool HasMarker(const std::string& key);
  static void SetMarker(const std::string& key);
};

// One purchase that writes a key several other goods list in their unlockKeys.
class SpecialDeal : public Goods {
 public:
  std::string bundleName;
  std::string unlockKey;

  void LoadDeal();
  void Purchase() override;
  bool isUnlocked() override;
};

}  // namespace qorm
