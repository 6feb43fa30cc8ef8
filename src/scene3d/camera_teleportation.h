// Camera teleport: the camera jumps to authored positions as the learner
// reaches given steps of the course; the next target survives restarts under
// "TELEPORT_INDEX".
#pragma once

#include <vector>

#include "platform/object.h"
#include "platform/reflection.h"

namespace cp {

class SaveLoadManager;

// One jump target.
struct TeleportManager {
  int caseNo = 0;                  // the chapter position (GameData.ChapterIndex)
  int stepNo = 0;                  // the case's 1-based position in its subchapter
  Ref<GameObject> cameraPosition;  // where the camera goes (its position)
  static void Describe(TypeBuilder& t);
};

class CameraTeleportation : public Component {
 public:
  static constexpr const char* kIndexKey = "TELEPORT_INDEX";

  std::vector<TeleportManager> teleportCases;  // configured, in the order reached
  static inline int teleportIndex = 0;         // position of the next target

  void OnStart() override;

  void SetStartPosition();
  Vec3 GetStartPosition() const { return startPosition; }
  // Begins the series from the first target and forgets the stored index.
  void SetStartTeleportData();
  // Goes on from the stored index: the camera is put on the last target reached.
  void LoadTeleportData();
  void SetLocalTeleport();
  void IncreaseTeleportIndex() { ++teleportIndex; }
  // Jumps when the learner's position is the next target's.
  void CheckTeleportation();
  void SaveTeleportIndex();
  void ResetPosition();

  static void Describe(TypeBuilder& t);

 private:
  SaveLoadManager* Store() const;
  void MoveTo(const TeleportManager& target);

  bool hasLocalTeleport = false;  // no target before SetStartTeleportData or LoadTeleportData
  TeleportManager localTeleport;
  friend void RegisterScene3dComponents();  // names the values below among the process-wide ones
  static inline Ref<SaveLoadManager> saveLoadManager;
  static inline Vec3 startPosition;
};

// "(x, y, z)" with two decimals, as the log lines show positions.
std::string PositionText(Vec3 p);

}  // namespace cp
