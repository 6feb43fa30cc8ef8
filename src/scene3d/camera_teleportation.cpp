/*
 * Moves its own object to a series of configured targets as the learner's position in GameData
 * reaches them. SetStartTeleportData or LoadTeleportData picks a target first; until then
 * CheckTeleportation does nothing. Each match moves the object, raises the index, saves it and
 * copies the following target into localTeleport. The index, the start position and the store
 * reference are static, so they belong to the class and not to one object, and the registration at
 * the end lists them with their reset values.
 */
#include "scene3d/camera_teleportation.h"

#include <cstdio>
#include <limits>
#include <string>

#include "flow/game_data.h"
#include "platform/log.h"
#include "platform/preferences.h"
#include "platform/process_values.h"
#include "platform/scene.h"
#include "progress/save_load_manager.h"
#include "scene3d/register.h"

namespace cp {

// For example, (1, 2.5, -3) gives "(1.00, 2.50, -3.00)". snprintf cuts longer text to the buffer,
// so huge coordinates shorten the text but cannot overrun it.
std::string PositionText(Vec3 p) {
  char text[96];
  std::snprintf(text, sizeof text, "(%.2f, %.2f, %.2f)", p.x, p.y, p.z);
  return text;
}

void TeleportManager::Describe(TypeBuilder& t) {
  t.Field("caseNo", &TeleportManager::caseNo);
  t.Field("stepNo", &TeleportManager::stepNo);
  t.Field("cameraPosition", &TeleportManager::cameraPosition);
}

void CameraTeleportation::OnStart() {
  // The position is recorded even when no GAME_MANAGER exists; Store then falls back to the
  // singleton.
  if (GameObject* manager = gameObject()->scene()->Find("GAME_MANAGER"))
    saveLoadManager = Ref<SaveLoadManager>(manager->GetComponent<SaveLoadManager>());
  SetStartPosition();
}

SaveLoadManager* CameraTeleportation::Store() const {
  return saveLoadManager ? saveLoadManager.get() : SaveLoadManager::Instance();
}

void CameraTeleportation::SetStartPosition() {
  startPosition = gameObject()->position();
  Log::Info("Player's start position is : " + PositionText(startPosition));
}

// The index must be zero before SetLocalTeleport, which reads it. The camera itself does not move
// here.
void CameraTeleportation::SetStartTeleportData() {
  teleportIndex = 0;
  SetLocalTeleport();
  Store()->ResetKeybook(kIndexKey);
}

// Takes a copy of the target, so a later change to teleportCases has no effect until a target is
// chosen again. An index outside the list clears hasLocalTeleport, which also switches
// CheckTeleportation off.
void CameraTeleportation::SetLocalTeleport() {
  if (teleportIndex < 0 || teleportIndex >= static_cast<int>(teleportCases.size())) {
    Log::Error("SetLocalTeleport: no teleport target " + std::to_string(teleportIndex) + " (" +
               std::to_string(teleportCases.size()) + " configured)");
    hasLocalTeleport = false;
    return;
  }
  localTeleport = teleportCases[static_cast<size_t>(teleportIndex)];
  hasLocalTeleport = true;
}

void CameraTeleportation::MoveTo(const TeleportManager& target) {
  if (!target.cameraPosition) {
    Log::Error("CameraTeleportation: the target has no camera position");
    return;
  }
  gameObject()->SetPosition(target.cameraPosition->position());
}

void CameraTeleportation::LoadTeleportData() {
  if (!Prefs().HasKey(kIndexKey)) {
    Log::Info("No teleport data saved!");
    return;
  }
  // The stored value is the next target's number; the lowest int (a damaged
  // store) has no number before it, and addresses no target either.
  const int stored = Prefs().GetInt(kIndexKey);
  // A stored 3 means the targets 0 to 2 were reached, so index 2 puts the camera on the third. A
  // stored 0 becomes -1, which SetLocalTeleport rejects.
  teleportIndex = stored == std::numeric_limits<int>::min() ? -1 : stored - 1;
  SetLocalTeleport();
  if (!hasLocalTeleport) return;  // the course has fewer targets now: the camera stays
  MoveTo(localTeleport);
  Log::Info("Player's loaded position is : " + PositionText(gameObject()->position()));
}

void CameraTeleportation::CheckTeleportation() {
  if (!hasLocalTeleport) return;
  GameData* position = GameData::Instance();
  // ContentPanelIndex counts from 0 and stepNo from 1, so stepNo 4 matches panel index 3.
  if (localTeleport.caseNo != position->ChapterIndex ||
      localTeleport.stepNo != position->ContentPanelIndex + 1)
    return;
  Log::Info("Starting teleport process at CASE : " + std::to_string(position->ChapterIndex) +
            ", STEP : " + std::to_string(position->ContentPanelIndex));
  MoveTo(localTeleport);
  // Raised before saving, because the stored value is the number of the next target and
  // LoadTeleportData subtracts one from it.
  ++teleportIndex;
  SaveTeleportIndex();
  // After the last target the target stays as it is.
  if (teleportIndex >= 0 && teleportIndex < static_cast<int>(teleportCases.size()))
    localTeleport = teleportCases[static_cast<size_t>(teleportIndex)];
}

void CameraTeleportation::SaveTeleportIndex() {
  Store()->SaveGameContent(kIndexKey, teleportIndex);
}

void CameraTeleportation::ResetPosition() {
  gameObject()->SetPosition(startPosition);
}

void CameraTeleportation::Describe(TypeBuilder& t) {
  t.Field("teleportCases", &CameraTeleportation::teleportCases);
  t.Method("SetStartPosition", &CameraTeleportation::SetStartPosition);
  t.Method("SetStartTeleportData", &CameraTeleportation::SetStartTeleportData);
  t.Method("LoadTeleportData", &CameraTeleportation::LoadTeleportData);
  t.Method("SetLocalTeleport", &CameraTeleportation::SetLocalTeleport);
  t.Method("IncreaseTeleportIndex", &CameraTeleportation::IncreaseTeleportIndex);
  t.Method("CheckTeleportation", &CameraTeleportation::CheckTeleportation);
  t.Method("SaveTeleportIndex", &CameraTeleportation::SaveTeleportIndex);
  t.Method("ResetPosition", &CameraTeleportation::ResetPosition);
}

void RegisterScene3dComponents() {
  Registry().Add<CameraTeleportation>();

  ProcessValues& values = ProcessWideValues();
  values.Add("CameraTeleportation.teleportIndex", ValueLifetime::Run,
             CameraTeleportation::teleportIndex, 0);
  // The index and start position are plain values with Run lifetime. The manager reference points
  // into a scene, so it has Scene lifetime and goes back to empty.
  values.Add("CameraTeleportation.startPosition", ValueLifetime::Run,
             CameraTeleportation::startPosition, Vec3{});
  values.Add("CameraTeleportation.saveLoadManager", ValueLifetime::Scene,
             CameraTeleportation::saveLoadManager, Ref<SaveLoadManager>());
}

}  // namespace cp
