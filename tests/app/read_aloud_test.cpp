// Reading aloud in the player: the text handed to the voice for the demo's
// cases in French and Arabic, what stops it, and real audio through SDL's
// file output.
#include <gtest/gtest.h>


#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "demo_play.h"
#include "testkit/engine_fixture.h"

namespace cp::player {
namespace {

using test::ReadFile;

// The way into the first chapter's cases, in French and in Arabic.
constexpr const char* kFrenchStart =
    "wait 0.5\ntap /Canvas/LanguageSelect/Buttons/fr\nwait 1\ntap /Canvas/StartPanel/Continue\n"
    "wait 0.5\n";
// Continues from the home screen, where kFrenchStart ends. The entry in the second list can be
// tapped after the first tap has chosen a chapter, hence the wait between them.
constexpr const char* kFrenchPicture =
    "tap /Canvas/Home/Scroll/Chapters/List/Content/Introduction\nwait 0.5\n"
    "tap /Canvas/Home/Scroll/SubChapters/List/Content/Bienvenue\nwait 0.5\n";
constexpr const char* kArabicStart =
    "wait 0.5\ntap /Canvas/LanguageSelect/Buttons/ar\nwait 1\ntap /Canvas/StartPanel/Continue\n"
    "wait 0.5\n";
// The counterpart of kFrenchPicture by position instead of by path: both taps land on the same
// point, the first for the chapter and the second for the entry that then stands there.
constexpr const char* kArabicPicture = "tapat 960 307\nwait 0.5\ntapat 960 307\nwait 0.5\n";
// Must follow a picture script, since its first tap is on the DessinPanel that the picture opens.
constexpr const char* kToDialog =
    "tap /Canvas/DessinPanel/Next\nwait 0.5\ntap /Canvas/TitlePanel/Next\nwait 0.5\n"
    "tap /Canvas/DessinPanelV2/Next\nwait 0.5\n";
// Answers the quiz as well as reaching it: the tap on A2 is what adds the feedback sentence to the
// text expected from the quiz cases.
constexpr const char* kToAnsweredQuiz =
    "tap /Canvas/DialogPanel/Next\ntap /Canvas/DialogPanel/Next\ntap /Canvas/DialogPanel/Next\n"
    "tap /Canvas/DialogPanel/Next\nwait 0.5\ntap /Canvas/QuizPanel/Answers/A2\nwait 0.5\n";

class ReadAloudTest : public ::testing::Test {
 protected:
  // Plays `script` on the demo course; the exit status, with the messages in `err`.
  int Play(const std::string& script, const std::string& env, std::string& err) {
    // Runs within one test get the same directory, which the restart test relies on to find its
    // settings again.
    return test_play::PlayDemo(dir.str(), script, env, err);
  }
  // GoogleTest builds a new fixture object for each test, so tests do not share this directory.
  test::TempDir dir;
};

struct ReadCase {
  const char* name;
  // The steps from the launch of the player, because each case is played in a run of its own.
  std::string way;       // script steps to the case
  // Has to stay a single line: it is pasted behind "expect-log " in a script whose steps end at a
  // newline.
  const char* expected;  // the line that hands the text to the voice
};

TEST_F(ReadAloudTest, TheShownCaseIsHandedToTheVoiceAsWritten) {
  // The script pieces chain in a fixed order, start, picture, dialog, quiz, as each one taps what
  // the piece before it left on screen. The first piece is wrapped in std::string because two
  // plain C strings cannot be joined with +.
  const ReadCase cases[] = {
      {"home screen", kFrenchStart, "read aloud (fr): Mon parcours"},
      {"picture", std::string(kFrenchStart) + kFrenchPicture,
       "read aloud (fr): Bienvenue dans ce parcours ! Chaque chapitre se découpe en étapes "
       "courtes."},
      {"dialog", std::string(kFrenchStart) + kFrenchPicture + kToDialog,
       "read aloud (fr): Bonjour Omar ! Tu commences le parcours toi aussi ?"},
      {"quiz with its feedback", std::string(kFrenchStart) + kFrenchPicture + kToDialog + kToAnsweredQuiz,
       "read aloud (fr): Comment passe-t-on d'une étape à la suivante ? un : En attendant un "
       "moment, deux : Avec la flèche de droite, trois : En fermant l'application. Bravo, c'est "
       "juste !"},
      {"Arabic home screen", kArabicStart, "read aloud (ar): مساري"},
      {"Arabic dialog", std::string(kArabicStart) + kArabicPicture + kToDialog,
       "read aloud (ar): مرحبا عمر! هل تبدأ المسار أنت أيضا؟"},
      {"Arabic quiz", std::string(kArabicStart) + kArabicPicture + kToDialog + kToAnsweredQuiz,
       "read aloud (ar): كيف تنتقل من خطوة إلى التالية؟ واحد: بالانتظار قليلا، اثنان: بالسهم "
       "الأيمن، ثلاثة: بإغلاق التطبيق. أحسنت، إجابة صحيحة!"},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string err;
    // EXPECT rather than ASSERT, so a failing case does not keep the later ones from being played.
    EXPECT_EQ(Play(c.way + "key F2\nexpect-log " + c.expected + "\n", "SDL_AUDIODRIVER=dummy", err),
              0)
        << err;
  }
}

TEST_F(ReadAloudTest, ASecondF2EscapeAndANewCaseStopTheReading) {
  // The dummy device plays in real time; scripted frames run faster, so the
  // reading is still going when the next step comes.
  const std::string picture = std::string(kFrenchStart) + kFrenchPicture;
  // Each way of stopping gets a fresh run that begins reading the picture. The third one presses
  // no stop key: leaving for the next panel is enough.
  for (const char* stop : {"key F2\n", "key Escape\n", "tap /Canvas/DessinPanel/Next\n"}) {
    SCOPED_TRACE(stop);
    std::string err;
    EXPECT_EQ(Play(picture + "key F2\n" + stop + "wait-for-log 5 read aloud: stopped\n",
                   "SDL_AUDIODRIVER=dummy", err),
              0)
        << err;
  }
  // The speaker control reads, and stops on a second tap.
  {
    std::string err;
    // Checks a prefix because just the first word of the sentence is given here; the full line is
    // compared in the test above.
    EXPECT_EQ(Play(picture + "tap /Canvas/Speaker\nexpect-log-prefix read aloud (fr): Bienvenue\n"
                             "tap /Canvas/Speaker\nexpect-log read aloud: stopped\n",
                   "SDL_AUDIODRIVER=dummy", err),
              0)
        << err;
  }
  // Escape that stopped a reading does not also step back.
  std::string err;
  // The wait gives a step back time to take effect; without it the panel could still be active
  // although Escape had also left it.
  EXPECT_EQ(Play(picture + "key F2\nkey Escape\nwait 0.5\nexpect-active /Canvas/DessinPanel\n",
                 "SDL_AUDIODRIVER=dummy", err),
            0)
      << err;
}

// The unknown driver name makes SDL fail to open audio. Three readings, two on the home screen and
// one on the picture, must still reach "done", with navigation working in between.
TEST_F(ReadAloudTest, WithoutAnAudioDeviceItSaysSoOnceAndGoesOn) {
  std::string err;
  const std::string script = std::string(kFrenchStart) +
                             "key F2\nwait-for-log 10 read aloud: done\n"
                             "key F2\nwait-for-log 10 read aloud: done\n" +
                             kFrenchPicture +
                             "key F2\nwait-for-log 10 read aloud: done\n"
                             "expect-active /Canvas/DessinPanel\n";
  ASSERT_EQ(Play(script, "SDL_AUDIODRIVER=no-such-driver", err), 0) << err;
  size_t count = 0;
  // Resumes one character past the last match, so a match at 120 continues the search from 121,
  // and npos ends the loop. With no match the count stays 0, which fails the check below just as a
  // repeated message does.
  for (size_t at = 0; (at = err.find("read aloud: no audio device", at)) != std::string::npos; ++at)
    ++count;
  EXPECT_EQ(count, 1u) << err;
}

TEST_F(ReadAloudTest, F2WritesSpeechToTheAudioDevice) {
  const std::string raw = dir.str() + "/audio.raw";
  std::string err;
  // Waiting for "done" keeps the player running until the reading is over, so the file is examined
  // after the speech has been played.
  ASSERT_EQ(Play(std::string(kFrenchStart) + kFrenchPicture +
                     "key F2\nwait-for-log 30 read aloud: done\n",
                 "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" + raw + "'", err),
            0)
      << err;
  // SDL writes the device's samples as they are played (16-bit, mono).
  const std::string bytes = ReadFile(raw);
  // Two bytes a sample: 22050 samples make 44100 bytes, and the file must be larger than that.
  ASSERT_GT(bytes.size(), 22050u * 2) << "under a second of audio";
  int loudest = 0;
  // The bound i + 1 drops an odd last byte: of 5 bytes, the pairs 0-1 and 2-3 are read and byte 4
  // is ignored.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    // Low byte first. The uint8_t casts prevent sign extension, which would let a low byte of 0x80
    // or more overwrite the high one. For example, 0x30 then 0xF8 gives 0xF830, which is -2000 as
    // int16_t.
    const int16_t s = static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) |
                                           (static_cast<uint8_t>(bytes[i + 1]) << 8));
    // Widened to int before abs, since the magnitude of -32768 does not fit in 16 bits.
    loudest = std::max(loudest, std::abs(static_cast<int>(s)));
  }
  // Length alone would accept a file full of zeros, so the peak sample is checked too.
  EXPECT_GT(loudest, 2000) << "silence";
}

// Tabs until the named control has the focus instead of counting presses, so the same steps serve
// the French and the Arabic runs.
constexpr const char* kOpenSettingsByKeys =
    "key Tab until /Canvas/SideMenu/Toggle\nkey Return\nwait 0.5\n"
    "key Tab until /Canvas/SideMenu/Settings\nkey Return\nwait 0.5\n"
    "expect-active /Canvas/Settings\n";

// Two runs share the directory: the first changes the settings, the second must find them.
// Checking Off before the tap shows that the tap caused the On. Two taps bring the text size to
// 150 %, and one more in the second run wraps it to 100 %.
TEST_F(ReadAloudTest, TheSettingsAreChangedOnTheirScreenAndSurviveARestart) {
  std::string err;
  // By the pointer in French: each case read as it appears, 150 %, calmer motion.
  ASSERT_EQ(Play(std::string(kFrenchStart) +
                     "tap /Canvas/SideMenu/Toggle\nwait 0.5\ntap /Canvas/SideMenu/Settings\n"
                     "wait 0.5\nexpect-active /Canvas/Settings/ReadEveryCase/Switch/Off\n"
                     "tap /Canvas/Settings/ReadEveryCase/Switch\n"
                     "expect-active /Canvas/Settings/ReadEveryCase/Switch/On\n"
                     "tap /Canvas/Settings/TextSize/Value\ntap /Canvas/Settings/TextSize/Value\n"
                     "tap /Canvas/Settings/ReducedMotion/Switch\n"
                     "expect-log settings: read aloud on, every case on, text 150 %, reduced motion "
                     "on\n",
                 "SDL_AUDIODRIVER=dummy", err),
            0)
      << err;
  // The next run, in Arabic, by the keyboard: the same settings.
  ASSERT_EQ(Play(std::string(kArabicStart) + kOpenSettingsByKeys +
                     "expect-active /Canvas/Settings/ReadAloud/Switch/On\n"
                     "expect-active /Canvas/Settings/ReadEveryCase/Switch/On\n"
                     "expect-active /Canvas/Settings/ReducedMotion/Switch/On\n"
                     "expect-text /Canvas/Settings/TextSize/Value/Label 150 %\n"
                     // Once more, and the size goes round to 100 %.
                     "key Tab until /Canvas/Settings/TextSize/Value\nkey Return\n"
                     "expect-text /Canvas/Settings/TextSize/Value/Label 100 %\n",
                 "SDL_AUDIODRIVER=dummy", err),
            0)
      << err;
}

// No F2 is pressed here: entering the picture must start the reading, and moving on must stop it
// before the next case is read.
TEST_F(ReadAloudTest, WithEveryCaseAloudEachNewCaseIsReadByItself) {
  std::string err;
  ASSERT_EQ(Play(std::string(kFrenchStart) + kOpenSettingsByKeys +
                     "key Tab until /Canvas/Settings/ReadEveryCase/Switch\nkey Return\n"
                     "tap /Canvas/Settings/Close\nwait 0.5\n" + kFrenchPicture +
                     "expect-log read aloud (fr): Bienvenue dans ce parcours ! Chaque chapitre se "
                     "découpe en étapes courtes.\n"
                     "tap /Canvas/DessinPanel/Next\nwait 0.5\n"
                     "expect-log read aloud: stopped\n"
                     "expect-log-prefix read aloud (fr): \n",
                 "SDL_AUDIODRIVER=dummy", err),
            0)
      << err;
}

TEST_F(ReadAloudTest, WithReadingAloudOffTheSpeakerHidesAndF2IsQuiet) {
  std::string err;
  // The speaker is first seen active, so its later absence comes from the switch. ASSERT matters
  // here: a run that broke off early would also lack the line searched for below.
  ASSERT_EQ(Play(std::string(kFrenchStart) + "expect-active /Canvas/Speaker\n" +
                     kOpenSettingsByKeys +
                     "key Tab until /Canvas/Settings/ReadAloud/Switch\nkey Return\n"
                     "tap /Canvas/Settings/Close\nwait 0.5\nexpect-inactive /Canvas/Speaker\n" +
                     kFrenchPicture + "expect-inactive /Canvas/Speaker\nkey F2\nwait 0.5\n"
                     "key F2\nexpect-active /Canvas/DessinPanel\n",
                 "SDL_AUDIODRIVER=dummy", err),
            0)
      << err;
  // The opening bracket matches lines such as "read aloud (fr): ..." in either language, but not
  // the settings message, which also contains the words "read aloud".
  EXPECT_EQ(err.find("read aloud ("), std::string::npos) << err;
}

}  // namespace
}  // namespace cp::player
