// The read-aloud voice's output: SDL audio, opened on the first text (from
// the voice's thread), mono 16-bit, fed by queueing.
#pragma once

#include <SDL.h>

#include <mutex>
#include <string>

#include "platform/speech/speech.h"

namespace cp::player {

class SdlAudioOutput : public AudioSink {
 public:
  ~SdlAudioOutput() override;
  [[nodiscard]] bool Open(int sampleRate, std::string& error) override;
  void Queue(const int16_t* samples, size_t count) override;
  void Clear() override;
  [[nodiscard]] bool Playing() const override;
  void ThreadEnds() override;

 private:
  mutable std::mutex mutex_;
  SDL_AudioDeviceID device_ = 0;
  bool tried_ = false;
  bool subsystemStarted_ = false;
  std::string error_;  // of the first try
};

}  // namespace cp::player
