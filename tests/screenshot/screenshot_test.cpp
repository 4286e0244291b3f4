// The screenshot writer: which folder it picks from the environment and the
// user-dirs file, that a taken name is never replaced, that what waits to
// be written is bounded and the end of a run does not wait for it, and
// that a signal that ends the process leaves no temporary file behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "screenshot/screenshot.h"
#include "screenshot/screenshot_folder.h"

namespace {

namespace fs = std::filesystem;

// Owns a fresh directory and deletes it with everything in it when destroyed. The tests declare it
// before the Environment and the Screenshots object, so by reverse order of destruction it goes
// last, once nothing is pointed at the folder any more.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "screenshot-test-XXXXXX").string();
    // mkdtemp replaces the six X's inside the buffer it is given, so the pattern has to be a
    // mutable string, and after the call that same string holds the real name.
    path_ = mkdtemp(pattern.data()) ? pattern : "";
  }
  ~TempFolder() { fs::remove_all(path_); }
  // A copy would delete the folder while the other object still names it.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }
  // Directory order is unspecified, so the names are sorted to compare with a fixed list. Names
  // starting with a dot are included, which lets the tests notice leftover temporary files.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string path_;
};

// Sets the variables the folder is chosen by for the life of the object
// (nullopt: unset), and puts them back after.
class Environment {
 public:
  explicit Environment(const std::map<std::string, std::optional<std::string>>& values) {
    for (const auto& [name, value] : values) {
      const char* old = getenv(name.c_str());
      // The old value is copied into a string before Set runs, because setenv may invalidate the
      // pointer getenv returned.
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
      Set(name, value);
    }
  }
  ~Environment() {
    // A variable that was unset before is unset again, not left as an empty string; the two are
    // different states.
    for (const auto& [name, value] : saved_) Set(name, value);
  }
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

 private:
  static void Set(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  std::map<std::string, std::optional<std::string>> saved_;
};

void WriteText(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  // The stream is a temporary, so it is flushed and closed by the end of this statement and the
  // file is complete when the function returns.
  std::ofstream(path) << text;
}

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison in the caller.
std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool IsHidden(const std::string& name) { return !name.empty() && name[0] == '.'; }

// A 16-colour picture of `width` x `height`, in storage of its own.
struct TestPicture {
  std::vector<uint8_t> pixels;
  platform::Picture picture;
  TestPicture(int width, int height, int colors) : pixels(size_t(width) * size_t(height)) {
    uint32_t state = 12345;  // pseudo-random, so that it does not compress to nothing
    for (uint8_t& p : pixels) {
      // The seed is fixed, so each run gets the same picture. Unsigned arithmetic wraps at 2^32,
      // and the upper half is used because the low bits of such a generator repeat quickly. The
      // first step gives 3554416254, whose upper half is 54236: index 12 with 16 colours, 220 with
      // 256.
      state = state * 1103515245u + 12345u;
      p = uint8_t((state >> 16) % uint32_t(colors));
    }
    picture = {width, height, pixels, {}, colors};
  }
};

// The first rows set the lower-ranked sources as well, so they prove precedence and not just that
// a source is read.
TEST(ScreenshotFolder, FollowsTheDesktopsOrder) {
  TempFolder temp;
  const std::string home = temp.path() + "/home";
  fs::create_directories(home);
  struct Case {
    const char* what;
    // nullopt leaves a variable unset, while "" sets it to nothing. The second row passes "" for
    // the first variable and expects the search to go on as if it were unset.
    std::optional<std::string> own_dir, pictures_dir, config_home;
    std::string user_dirs_at, user_dirs_text;  // a user-dirs.dirs file, when `at` is not empty
    bool pictures_folder;                      // ~/Pictures exists
    std::string expected;
  };
  const Case cases[] = {
      {"own variable first", temp.path() + "/own", temp.path() + "/xdg", std::nullopt,
       home + "/.config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", true, temp.path() + "/own"},
      {"then XDG_PICTURES_DIR", "", temp.path() + "/xdg", std::nullopt, home + "/.config/user-dirs.dirs",
       "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", true, temp.path() + "/xdg"},
      {"then ~/.config/user-dirs.dirs", std::nullopt, std::nullopt, std::nullopt, home + "/.config/user-dirs.dirs",
       "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n", true, home + "/Bilder"},
      {"the file under XDG_CONFIG_HOME", std::nullopt, std::nullopt, temp.path() + "/conf",
       temp.path() + "/conf/user-dirs.dirs", "XDG_PICTURES_DIR=\"/srv/photos\"\n", true, "/srv/photos"},
      {"a relative XDG_CONFIG_HOME is ignored", std::nullopt, std::nullopt, "conf", home + "/.config/user-dirs.dirs",
       "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", false, home + "/Bilder"},
      {"then ~/Pictures", std::nullopt, std::nullopt, std::nullopt, "", "", true, home + "/Pictures"},
      {"a file without the entry", std::nullopt, std::nullopt, std::nullopt, home + "/.config/user-dirs.dirs",
       "XDG_MUSIC_DIR=\"$HOME/Music\"\n", true, home + "/Pictures"},
      {"else home", std::nullopt, std::nullopt, std::nullopt, "", "", false, home},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row starts from an empty home and no conf folder; otherwise a user-dirs file or
    // Pictures folder from the row before could decide the result.
    fs::remove_all(home);
    fs::remove_all(temp.path() + "/conf");
    fs::create_directories(home);
    if (c.pictures_folder) fs::create_directories(home + "/Pictures");
    if (!c.user_dirs_at.empty()) WriteText(c.user_dirs_at, c.user_dirs_text);
    // Built inside the loop, so each row's variables are put back before the next row sets its
    // own.
    const Environment env({{"HOME", home},
                           {"VGADEMOS_SCREENSHOT_DIR", c.own_dir},
                           {"XDG_PICTURES_DIR", c.pictures_dir},
                           {"XDG_CONFIG_HOME", c.config_home}});
    EXPECT_EQ(platform::ScreenshotFolder(), c.expected);
  }
}

// The text and the home folder are passed in directly, so no file or environment variable is set
// up here. An empty result means the text holds no usable entry.
TEST(ScreenshotFolder, PicturesEntryAsTheShellReadsTheFile) {
  const std::string home = "/home/someone";
  struct Case {
    const char* text;
    std::string expected;
  };
  const Case cases[] = {
      {"XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", home + "/Pictures"},
      {"  XDG_PICTURES_DIR=\"${HOME}/My Pictures\"", home + "/My Pictures"},
      {"XDG_PICTURES_DIR=\"/data/a \\\"quoted\\\" name\"", "/data/a \"quoted\" name"},
      {"XDG_PICTURES_DIR=\"$HOME\"", home},
      {"XDG_PICTURES_DIR=/plain/path", "/plain/path"},
      {"XDG_PICTURES_DIR=\"/first\"\nXDG_PICTURES_DIR=\"/second\"", "/second"},  // the last one wins
      {"# XDG_PICTURES_DIR=\"/commented\"", ""},
      {"XDG_PICTURES_DIR=\"Pictures\"", ""},          // relative: no entry
      {"XDG_PICTURES_DIR=\"$HOMEWORK/x\"", ""},       // not $HOME
      {"MY_XDG_PICTURES_DIR=\"/elsewhere\"", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(platform::PicturesEntry(c.text, home), c.expected);
  }
}

TEST(Screenshots, ATakenNameIsLeftAsItWasAndTheNextNumberTaken) {
  TempFolder temp;
  const Environment env({{"VGADEMOS_SCREENSHOT_DIR", temp.path()}});
  // A fixed time makes the name of the first screenshot predictable, so the test can occupy it
  // beforehand.
  constexpr long long kWhen = 1'700'000'000;
  const std::string taken = temp.path() + "/" + platform::ScreenshotName("demo", kWhen, 1);
  WriteText(taken, "keep");
  const TestPicture shot(64, 48, 16);

  testing::internal::CaptureStderr();
  {
    platform::Screenshots screenshots("demo", [] { return kWhen; });
    screenshots.Save(shot.picture);
    // Needed because destroying the object does not wait for pending pictures; without it the
    // second file might not exist yet.
    screenshots.WaitUntilWritten();
  }
  const std::string err = testing::internal::GetCapturedStderr();

  const std::string second = platform::ScreenshotName("demo", kWhen, 2);
  EXPECT_EQ(ReadText(taken), "keep");
  // The exact list also proves that no temporary file remains beside the two pictures.
  EXPECT_EQ(temp.Names(), (std::vector<std::string>{fs::path(taken).filename().string(), second}));
  // A PNG starts with a non-text byte followed by these three letters, hence the offset of 1.
  EXPECT_EQ(ReadText(temp.path() + "/" + second).substr(1, 3), "PNG");
  EXPECT_EQ(err, "demo: screenshot saved to '" + temp.path() + "/" + second + "'\n");
}

TEST(Screenshots, WhatWaitsIsBoundedAndTheEndDoesNotWaitForIt) {
  TempFolder temp;
  const Environment env({{"VGADEMOS_SCREENSHOT_DIR", temp.path()}});
  const TestPicture shot(640, 480, 256);
  constexpr int kAsked = 200;

  testing::internal::CaptureStderr();
  {
    platform::Screenshots screenshots("demo");
    // There is no WaitUntilWritten after the loop, so the closing brace destroys the object while
    // requests may still be pending.
    for (int i = 0; i < kAsked; ++i) screenshots.Save(shot.picture);
  }
  const std::string err = testing::internal::GetCapturedStderr();

  const std::vector<std::string> names = temp.Names();
  for (const std::string& name : names) EXPECT_FALSE(IsHidden(name)) << name;
  // A few written while the rest were asked for, not all of them.
  EXPECT_LT(names.size(), size_t(kAsked / 4)) << err;
  size_t saved_lines = 0, full_lines = 0, end_lines = 0;
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    saved_lines += line.find("screenshot saved to") != std::string::npos;
    full_lines += line.find("faster than they can be written") != std::string::npos;
    end_lines += line.find("not saved: the run ended") != std::string::npos;
  }
  // Each file left in the folder must have been announced, and each announcement must have its
  // file.
  EXPECT_EQ(saved_lines, names.size());
  EXPECT_GE(full_lines, 1u);
  EXPECT_LE(full_lines, 3u) << "said once, not for every dropped request";
  EXPECT_LE(end_lines, 1u);
}

TEST(ScreenshotsDeathTest, ASignalThatEndsTheProcessLeavesNoTemporaryFile) {
  TempFolder temp;
  // Large enough that writing it takes a while: the signal comes while its
  // temporary file is there.
  const TestPicture big(2048, 2048, 256);
  // Both signals end a process by default. KilledBySignal accepts only death by that very signal,
  // so cleaning up and then exiting normally would fail.
  for (const int signal_number : {SIGHUP, SIGUSR1}) {
    SCOPED_TRACE(signal_number);
    EXPECT_EXIT(
        {
          setenv("VGADEMOS_SCREENSHOT_DIR", temp.path().c_str(), 1);
          platform::Screenshots screenshots("demo");
          screenshots.Save(big.picture);
          for (;;) {
            // Polls until a hidden name shows that a write is under way, then raises the signal.
            // Nothing else ends the loop, so the write must last long enough for a poll to catch
            // it.
            for (const auto& entry : fs::directory_iterator(temp.path()))
              if (IsHidden(entry.path().filename().string())) raise(signal_number);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
          }
        },
        testing::KilledBySignal(signal_number), "");
    // Checked in the parent once the child is dead. The list must be completely empty, so a
    // finished picture would fail it too.
    EXPECT_EQ(temp.Names(), std::vector<std::string>{});
  }
}

}  // namespace
