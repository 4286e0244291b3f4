/*
 * Runs one program on an emulated machine with a recording display and turns its pictures into
 * whichever outputs the options name. RunCapture builds a Session, whose Run prepares the outputs,
 * runs the program and hands a good run to Finish. During the run each presented picture goes
 * through OnPresent into stream_, which calls OnShown to feed the writers. A write error is kept
 * in failure_, which stops the run and is looked at again once the machine is gone. Files are put
 * in place last, after every output has been finished, so a run that fails earlier places nothing.
 */
#include "tools/vgacap/capture_session.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "displays/recorder/recorder.h"
#include "machine/clock.h"
#include "machine/interrupt.h"
#include "machine/machine.h"
#include "machine/program.h"
#include "tools/vgacap/gif_writer.h"
#include "tools/vgacap/output_file.h"
#include "tools/vgacap/picture_stream.h"
#include "tools/vgacap/png_sequence.h"
#include "tools/vgacap/png_writer.h"
#include "tools/vgacap/programs.h"
#include "tools/vgacap/scaled_picture.h"
#include "tools/vgacap/progress.h"
#include "tools/vgacap/trace_file.h"
#include "tools/vgacap/video_writer.h"
#include "tools/vgacap/webp_writer.h"
#include "tools/vgacap/vgacap_main.h"

namespace vgacap {
namespace {

// Thrown from the display to stop a run whose output can no longer be
// written: there is no point in running it to the end.
struct CaptureFailed {};

void Say(std::FILE* err, const std::string& text) { std::fprintf(err, "vgacap: %s\n", text.c_str()); }

// Resolves links and dot segments even when the file itself does not exist yet: with dir present,
// dir/a.gif and dir/./a.gif give the same key. If the lookup fails, the path is compared as it was
// typed.
std::string SamePathKey(const std::string& path) {
  std::error_code error;
  const auto canonical = std::filesystem::weakly_canonical(path, error);
  return error ? path : canonical.string();
}

class Session {
 public:
  Session(const Options& options, std::FILE* out, std::FILE* err)
      : options_(options), out_(out), err_(err), progress_(err, options.program) {}

  int Run();

 private:
  int PrepareOutputs();  // 0, or the exit status
  void OnPresent(const platform::Picture& picture, int64_t refresh);
  void OnClose(const platform::Picture& last, int64_t refresh);
  void OnShown(const ShownPicture& shown);
  void Fail(const std::string& why);
  int Finish();
  bool WriteFinalPicture(std::FILE* out, std::string& why) const;

  // Held by reference, so the options must outlive the session.
  const Options& options_;
  std::FILE* out_;
  std::FILE* err_;
  Progress progress_;

  // Each output file is declared before the writer that is given its stream, so the writer is
  // destroyed first.
  std::optional<OutputFile> gif_file_;
  std::unique_ptr<GifWriter> gif_;
  std::optional<OutputFile> webp_file_;
  std::unique_ptr<WebpWriter> webp_;
  std::optional<OutputFile> video_file_;
  std::unique_ptr<VideoWriter> video_;
  std::optional<PngSequence> frames_;
  std::optional<OutputFile> final_file_;
  std::optional<OutputFile> trace_file_;
  std::unique_ptr<TraceFile> trace_;

  // The callback holds this session's address, so a Session must stay where it was built.
  PictureStream stream_{[this](const ShownPicture& shown) { OnShown(shown); }};
  // Set by OnClose and read in Finish, when the machine no longer exists. A later close replaces
  // it.
  std::optional<platform::OwnedPicture> final_picture_;
  std::optional<int64_t> first_refresh_;
  std::string failure_;  // the first write failure during the run
};

// Checks that end in kExitUsage come before the first Prepare, so a wrong command line is refused
// before an output is prepared.
int Session::PrepareOutputs() {
  // Two outputs into one file would have the second silently replace the
  // first.
  std::vector<std::pair<const char*, std::string>> named;
  if (options_.gif) named.emplace_back("--gif", *options_.gif);
  if (options_.webp) named.emplace_back("--webp", *options_.webp);
  if (options_.video) named.emplace_back("--video", *options_.video);
  if (options_.final_png) named.emplace_back("--final", *options_.final_png);
  // A trace to "-" goes to standard output and names no file, so it cannot clash with another
  // output.
  if (options_.trace && *options_.trace != "-") named.emplace_back("--trace", *options_.trace);
  for (size_t i = 0; i < named.size(); ++i)
    for (size_t j = i + 1; j < named.size(); ++j)
      if (SamePathKey(named[i].second) == SamePathKey(named[j].second)) {
        Say(err_, std::string(named[i].first) + " and " + named[j].first + " name the same file '" +
                      named[j].second + "'");
        return kExitUsage;
      }

  // An encoder this system's libavcodec lacks is a matter of the command
  // line too: that output cannot be asked for here.
  if (options_.video) {
    // The result is read unchecked: a --video name must be one that VideoFormatFor knows by the
    // time it gets here.
    const VideoFormat format = *VideoFormatFor(*options_.video);
    if (!VideoEncoderAvailable(format)) {
      Say(err_, "--video '" + *options_.video + "': this system's libavcodec has no " + VideoEncoderName(format) +
                    " encoder");
      return kExitUsage;
    }
  }

  std::string why;
  // Reports its own failure, so callers only have to return the status. A writer can be built only
  // after this succeeds, because it takes the prepared file's stream.
  const auto prepare = [&](std::optional<OutputFile>& file, const std::string& path) {
    file.emplace();
    if (file->Prepare(path, options_.force, why)) return true;
    Say(err_, why);
    return false;
  };
  if (options_.gif) {
    if (!prepare(gif_file_, *options_.gif)) return kExitOutputUnusable;
    gif_ = std::make_unique<GifWriter>(gif_file_->stream(), options_.aspect, options_.size, options_.gif_timing);
  }
  if (options_.webp) {
    if (!prepare(webp_file_, *options_.webp)) return kExitOutputUnusable;
    webp_ = std::make_unique<WebpWriter>(webp_file_->stream(), options_.aspect, options_.size);
  }
  if (options_.video) {
    if (!prepare(video_file_, *options_.video)) return kExitOutputUnusable;
    video_ = std::make_unique<VideoWriter>(video_file_->stream(), *VideoFormatFor(*options_.video), options_.aspect,
                                           options_.size, VideoDefaultScale(*options_.video));
  }
  // No writer is made here: this file stays empty until Finish encodes the last picture into it.
  if (options_.final_png && !prepare(final_file_, *options_.final_png)) return kExitOutputUnusable;
  if (options_.png_dir) {
    frames_.emplace();
    if (!frames_->Prepare(*options_.png_dir, options_.force, why)) {
      Say(err_, why);
      return kExitOutputUnusable;
    }
    frames_->ScaleTo(options_.aspect, options_.size);
  }
  if (options_.trace) {
    if (*options_.trace == "-") {
      // Standard output is wrapped in an OutputFile as well, so Finish treats both kinds of trace
      // alike.
      trace_file_.emplace();
      trace_file_->PrepareStandardOutput(out_);
    } else if (!prepare(trace_file_, *options_.trace)) {
      return kExitOutputUnusable;
    }
    trace_ = std::make_unique<TraceFile>(trace_file_->stream());
  }
  return 0;
}

// Keeps the first reason and only records it. Throwing is left to OnPresent, because OnShown can
// also be reached from OnClose.
void Session::Fail(const std::string& why) {
  if (failure_.empty()) failure_ = why;
}

void Session::OnShown(const ShownPicture& shown) {
  // After one failure the run's output is lost, so later pictures are not given to any writer.
  if (!failure_.empty()) return;
  std::string why;
  if (gif_ && !gif_->AddFrame(shown, why)) {
    Fail("cannot write '" + gif_file_->path() + "': " + why);
    return;
  }
  if (webp_ && !webp_->AddFrame(shown, why)) {
    Fail("cannot write '" + webp_file_->path() + "': " + why);
    return;
  }
  if (video_ && !video_->AddFrame(shown, why)) {
    Fail("cannot write '" + video_file_->path() + "': " + why);
    return;
  }
  if (frames_ && !frames_->Add(shown, why)) Fail(why);
}

void Session::OnPresent(const platform::Picture& picture, int64_t refresh) {
  if (!first_refresh_) first_refresh_ = refresh;
  stream_.Present(picture, refresh);
  // Counts retraces from the first picture, both ends included: first 100 and now 109 gives 10.
  progress_.Update(refresh - *first_refresh_ + 1, stream_.pictures());
  // Tested after stream_.Present, which may have set failure_ through OnShown. The exception
  // passes out through the running program to the catch in Run.
  if (!failure_.empty()) throw CaptureFailed{};
}

// Runs inside the machine's own clean-up too, so it must not throw.
void Session::OnClose(const platform::Picture& last, int64_t refresh) {
  stream_.Close(refresh);
  if (final_file_) {
    final_picture_ = platform::OwnedPicture::From(last);
  }
}

int Session::Run() {
  const KnownProgram* program = FindProgram(options_.program);
  if (const int status = PrepareOutputs()) return status;

  // Both clocks are declared outside the machine's block, so the one it uses outlives it.
  platform::VirtualClock virtual_clock;
  platform::RealClock real_clock;
  platform::MachineConfig config;
  config.program_name = options_.program;
  config.clock = options_.realtime ? static_cast<platform::Clock*>(&real_clock) : &virtual_clock;
  config.open_display = platform::RecorderOpener(
      [this](const platform::Picture& p, int64_t refresh) { OnPresent(p, refresh); },
      [this](const platform::Picture& p, int64_t refresh) { OnClose(p, refresh); });
  // Null when no trace was asked for.
  config.trace = trace_.get();
  // The program's own console text must not end up inside a trace that goes
  // to standard output.
  std::FILE* console = options_.trace && *options_.trace == "-" ? err_ : out_;
  config.console_out = [console](std::string_view t) { std::fwrite(t.data(), 1, t.size(), console); };
  config.error_out = [this](std::string_view t) {
    // The progress display shares err_, so it is cleared first. Flushing out_ keeps earlier
    // console text ahead of the error when both reach one terminal.
    progress_.Clear();
    std::fflush(out_);
    std::fwrite(t.data(), 1, t.size(), err_);
  };

  int status = 0;
  bool stopped = false;
  {
    // The machine must be gone before failure_ is tested below: closing its display can still call
    // OnClose, and writing the last picture can fail there.
    platform::Machine machine(std::move(config));
    try {
      status = platform::RunOnMachine(machine, program->entry);
    } catch (const CaptureFailed&) {
      stopped = true;
    }
  }  // a display left open is closed here, which ends the last picture
  progress_.Clear();

  // Must come before the status tests: a run stopped by CaptureFailed leaves status at 0, which
  // would pass for success.
  if (stopped || !failure_.empty()) {
    Say(err_, failure_ + "; nothing written");
    return kExitWriteFailed;
  }
  // 2 and 15 are SIGINT and SIGTERM. The status is returned unchanged, so the caller can tell
  // which signal ended the run.
  if (status == platform::ExitStatusForSignal(2) || status == platform::ExitStatusForSignal(15)) {
    Say(err_, "interrupted; nothing written");
    return status;
  }
  if (status != 0) {
    Say(err_, options_.program + " ended with exit status " + std::to_string(status) + "; nothing written");
    return status;
  }
  return Finish();
}

// The display's own indexed picture, or, when a size or scale was asked
// for, the picture scaled to it as the window would show it.
bool Session::WriteFinalPicture(std::FILE* out, std::string& why) const {
  // final_picture_ must be set, which Finish checks before calling.
  if (!options_.size.given()) return WriteIndexedPng(out, final_picture_->View(), final_picture_->colors, why);
  ScaledPicture scaled(
      GeometryFor(final_picture_->width, final_picture_->height, options_.aspect, options_.size, 1));
  scaled.Draw(*final_picture_, final_picture_->colors);
  return WriteRgbPng(out, scaled.geometry().width, scaled.geometry().height, scaled.pixels().data(), why);
}

// The run went well: finish every file, then put them all in place.
int Session::Finish() {
  std::string why;
  // Used only before the first Place, which is what makes "nothing written" true.
  const auto fail = [&](const std::string& text) {
    Say(err_, text + "; nothing written");
    return kExitWriteFailed;
  };
  if (gif_) {
    // The writer finishes before its file, since it works on that file's stream.
    if (!gif_->Finish(why)) return fail("cannot write '" + gif_file_->path() + "': " + why);
    if (!gif_file_->Finish(why)) return fail(why);
  }
  if (webp_) {
    if (!webp_->Finish(why)) return fail("cannot write '" + webp_file_->path() + "': " + why);
    if (!webp_file_->Finish(why)) return fail(why);
  }
  if (video_) {
    if (!video_->Finish(why)) return fail("cannot write '" + video_file_->path() + "': " + why);
    if (!video_file_->Finish(why)) return fail(why);
  }
  if (final_file_) {
    if (!final_picture_) return fail("cannot write '" + final_file_->path() + "': the program never left graphics mode");
    if (!WriteFinalPicture(final_file_->stream(), why)) return fail("cannot write '" + final_file_->path() + "': " + why);
    if (!final_file_->Finish(why)) return fail(why);
  }
  // An empty frame sequence counts as a failure, even if the other outputs were finished.
  if (frames_ && frames_->frames() == 0) return fail("no PNG frames: the program showed no picture");
  if (trace_file_ && !trace_file_->Finish(why)) return fail(why);

  // A Ctrl+C now still means the person wants no output.
  if (const int signal_number = platform::PendingSignal()) {
    Say(err_, "interrupted; nothing written");
    return platform::ExitStatusForSignal(signal_number);
  }
  // Renaming within a folder hardly ever fails; if it does, what was
  // already renamed stays, complete.
  const bool placed = (!gif_file_ || gif_file_->Place(why)) && (!webp_file_ || webp_file_->Place(why)) &&
                      (!video_file_ || video_file_->Place(why)) && (!final_file_ || final_file_->Place(why)) &&
                      (!frames_ || frames_->Place(why)) && (!trace_file_ || trace_file_->Place(why));
  // The chain stops at the first failed Place, whose reason is in why, and outputs not asked for
  // count as placed. The message leaves out "nothing written" because earlier files may already be
  // in place.
  if (!placed) {
    Say(err_, why);
    return kExitWriteFailed;
  }
  return 0;
}

}  // namespace

// Returns the exit status for the process. Both streams stay the caller's and are not closed here.
int RunCapture(const Options& options, std::FILE* out, std::FILE* err) {
  Session session(options, out, err);
  return session.Run();
}

}  // namespace vgacap
