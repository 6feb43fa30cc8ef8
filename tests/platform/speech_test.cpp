// Speech synthesis with espeak-ng: real voices, real samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/speech/speech.h"

namespace cp {
namespace {

// Synthesizes speech with real voices and judges the samples by loudness and length, since exact
// output is no stable thing to compare. The parameterized cases call the synthesizer directly and
// need no player. The last test goes through the shared speech object instead: a sink stands in
// for the audio device, the text is handed over, and the test polls until speaking ends before it
// counts what the sink received.
int Loudest(const SpeechAudio& audio) {
  int loudest = 0;
  // Widening to int first keeps the lowest sample, -32768, representable once its sign is dropped.
  for (int16_t s : audio.samples) loudest = std::max(loudest, std::abs(static_cast<int>(s)));
  return loudest;
}

struct VoiceCase {
  const char* voice;
  const char* shortText;
  const char* longText;
};

class SpeechVoices : public ::testing::TestWithParam<VoiceCase> {};

TEST_P(SpeechVoices, ACaseIsSpokenAndALongerOneLastsLonger) {
  const VoiceCase& c = GetParam();
  SpeechAudio shortAudio, longAudio;
  std::string error;
  ASSERT_TRUE(SynthesizeSpeech(c.shortText, c.voice, shortAudio, error)) << error;
  ASSERT_TRUE(SynthesizeSpeech(c.longText, c.voice, longAudio, error)) << error;
  EXPECT_GT(shortAudio.sampleRate, 8000);
  // Not silence: speech reaches well above the noise floor.
  EXPECT_GT(Loudest(shortAudio), 2000);
  EXPECT_GT(Loudest(longAudio), 2000);
  EXPECT_GT(shortAudio.Seconds(), 0.3);
  // The factor of two leaves room for voices that differ in pace while still catching a long text
  // that is cut off early.
  EXPECT_GT(longAudio.Seconds(), shortAudio.Seconds() * 2)
      << shortAudio.Seconds() << " s, then " << longAudio.Seconds() << " s";
}

// The voice becomes the test's name suffix, so it must be unique and limited to letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Languages, SpeechVoices,
    ::testing::Values(
        VoiceCase{"fr", "Bienvenue.",
                  "Comment passe-t-on d'une étape à la suivante ? un : En attendant un moment, "
                  "deux : Avec la flèche de droite, trois : En fermant l'application."},
        VoiceCase{"en", "Welcome.",
                  "How do you move from one step to the next? one: By waiting a moment, two: "
                  "With the right arrow, three: By closing the application."},
        VoiceCase{"ar", "مرحبا.",
                  "كيف تنتقل من خطوة إلى التالية؟ واحد: بالانتظار قليلا، اثنان: بالسهم الأيمن، "
                  "ثلاثة: بإغلاق التطبيق."}),
    [](const ::testing::TestParamInfo<VoiceCase>& info) { return std::string(info.param.voice); });

TEST(Speech, AVoiceThatDoesNotExistIsAnError) {
  SpeechAudio audio;
  std::string error;
  EXPECT_FALSE(SynthesizeSpeech("Bonjour", "no-such-voice", audio, error));
  EXPECT_EQ(error, "espeak-ng has no voice 'no-such-voice'");
}

// A sink that keeps what it is given.
class KeepingSink : public AudioSink {
 public:
  bool Open(int rate, std::string&) override {
    rate_ = rate;
    return true;
  }
  // The voice's thread delivers samples here while the test's thread owns the sink, so both take
  // the mutex around the vector.
  void Queue(const int16_t* s, size_t n) override {
    std::lock_guard lock(mutex);
    samples.insert(samples.end(), s, s + n);
  }
  void Clear() override {}
  bool Playing() const override { return false; }
  std::mutex mutex;
  std::vector<int16_t> samples;
  int rate_ = 0;
};

TEST(Speech, TheVoiceSpeaksOnItsOwnThreadAndSaysWhenItIsDone) {
  auto sink = std::make_shared<KeepingSink>();
  Speech& speech = Speech::Get();
  speech.SetSink(sink);
  speech.Say("Bonjour tout le monde.", "fr");
  // The frame does not wait: it looks again each frame until the end.
  for (int i = 0; i < 2000 && speech.Speaking(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Fails if the polling ran out, after at least 2000 * 5 ms = 10 s.
  EXPECT_FALSE(speech.Speaking());
  speech.Shutdown();
  std::lock_guard lock(sink->mutex);
  EXPECT_GT(sink->samples.size(), 5000u);
}

}  // namespace
}  // namespace cp
