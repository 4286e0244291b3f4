#include "session/capture_session.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "displays/recorder/recorder.h"
#include "png/indexed_png.h"
#include "png/rgb_png.h"
#include "encoders/gif_writer.h"
#include "encoders/picture_stream.h"
#include "encoders/png_sequence.h"
#include "encoders/scaled_picture.h"
#include "encoders/video_writer.h"
#include "encoders/webp_writer.h"
#include "host/demo_programs.h"
#include "machine/clock.h"
#include "machine/interrupt.h"
#include "machine/machine.h"
#include "machine/program.h"
#include "outputs/output_file.h"
#include "outputs/quoted_name.h"
#include "session/progress.h"
#include "session/trace_file.h"

namespace vgacap {
namespace {

// Thrown from the display to stop a run whose output can no longer be
// written: there is no point in running it to the end.
struct CaptureFailed {};

void Say(std::FILE* err, const std::string& text) { std::fprintf(err, "vgacap: %s\n", text.c_str()); }

// The outputs asked for, by option: one place to list a new one.
struct NamedOutput {
  const char* option;
  const std::string* path;
  std::optional<OutputFile>* file;
  bool binary;  // not for a terminal
  OutputTarget target;
};

class Session {
 public:
  Session(const Options& options, std::FILE* out, std::FILE* err)
      : options_(options), out_(out), err_(err), progress_(err, options.program) {}

  int Run();

 private:
  // Each returns 0, or the exit status.
  int PrepareOutputs();
  int CheckVideoEncoder() const;
  int ResolveTargets(std::vector<NamedOutput>& named);
  int CheckOutputsApart(const std::vector<NamedOutput>& named) const;
  int OpenOutputs(std::vector<NamedOutput>& named);
  int StartEncoders();
  int Interrupted(int signal_number);
  int RunAndWrite();
  void OnPresent(const platform::Picture& picture, int64_t refresh);
  void OnClose(const platform::Picture& last, int64_t refresh);
  void OnShown(const ShownPicture& shown);
  void Fail(const std::string& why);
  int Finish();
  bool WriteFinalPicture(std::FILE* out, std::string& why) const;

  const Options& options_;
  std::FILE* out_;
  std::FILE* err_;
  Progress progress_;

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

  PictureStream stream_{[this](const ShownPicture& shown) { OnShown(shown); }};
  std::optional<platform::OwnedPicture> final_picture_;
  std::optional<int64_t> first_refresh_;
  std::string failure_;  // the first write failure during the run
  bool standard_output_taken_ = false;
  bool out_of_memory_ = false;  // found where no exception may leave
};

int Session::PrepareOutputs() {
  if (const int status = CheckVideoEncoder()) return status;

  std::vector<NamedOutput> named;
  if (options_.gif) named.push_back({"--gif", &*options_.gif, &gif_file_, true, {}});
  if (options_.webp) named.push_back({"--webp", &*options_.webp, &webp_file_, true, {}});
  if (options_.video) named.push_back({"--video", &*options_.video, &video_file_, true, {}});
  if (options_.final_png) named.push_back({"--final", &*options_.final_png, &final_file_, true, {}});
  if (options_.trace) named.push_back({"--trace", &*options_.trace, &trace_file_, false, {}});

  // Everything that can be found out without writing is, before anything
  // is opened: what each path names, then whether two of them meet.
  if (const int status = ResolveTargets(named)) return status;
  if (const int status = CheckOutputsApart(named)) return status;
  if (const int status = OpenOutputs(named)) return status;
  return StartEncoders();
}

// An encoder this system's libavcodec lacks is a matter of the command
// line: that output cannot be asked for here.
int Session::CheckVideoEncoder() const {
  if (options_.video) {
    const VideoFormat format = *VideoFormatFor(*options_.video);
    if (!VideoEncoderAvailable(format)) {
      Say(err_, "--video " + Quoted(*options_.video) + ": this system's libavcodec has no " +
                    VideoEncoderName(format) + " encoder");
      return kExitUsage;
    }
  }
  return 0;
}

int Session::ResolveTargets(std::vector<NamedOutput>& named) {
  std::string why;
  for (NamedOutput& output : named) {
    if (!ResolveOutput(*output.path, fileno(out_), output.target, why)) {
      Say(err_, why);
      return kExitOutputUnusable;
    }
  }
  if (options_.png_dir) {
    frames_.emplace();
    if (!frames_->Prepare(*options_.png_dir, options_.force, why)) {
      Say(err_, why);
      return kExitOutputUnusable;
    }
    frames_->ScaleTo(options_.aspect, options_.size);
  }
  return 0;
}

int Session::CheckOutputsApart(const std::vector<NamedOutput>& named) const {
  using Kind = OutputTarget::Kind;
  for (size_t i = 0; i < named.size(); ++i) {
    const OutputTarget& a = named[i].target;
    for (size_t j = i + 1; j < named.size(); ++j) {
      const OutputTarget& b = named[j].target;
      if (a.kind == Kind::kStandardOutput && b.kind == Kind::kStandardOutput) {
        Say(err_, std::string(named[i].option) + " and " + named[j].option +
                      " would both go to standard output; one output at most can");
        return kExitUsage;
      }
      if (a.identity == b.identity) {
        Say(err_, std::string(named[i].option) + " and " + named[j].option + " name the same file " + Quoted(b.path));
        return kExitUsage;
      }
    }
    if (frames_ && a.kind != Kind::kStandardOutput && frames_->Holds(a.identity)) {
      Say(err_, std::string(named[i].option) + " and --png-dir name the same file " + Quoted(a.path));
      return kExitUsage;
    }
  }
  return 0;
}

int Session::OpenOutputs(std::vector<NamedOutput>& named) {
  using Kind = OutputTarget::Kind;
  std::string why;
  for (NamedOutput& output : named) {
    std::optional<OutputFile>& file = *output.file;
    file.emplace();
    if (!file->Prepare(output.target, options_.force, out_, why)) {
      if (const int signal_number = platform::PendingSignal()) return Interrupted(signal_number);
      Say(err_, why);
      return kExitOutputUnusable;
    }
    // Binary data would be taken for control codes by the terminal.
    if (output.binary && file->IsTerminal()) {
      Say(err_, std::string(output.option) + " goes " + (output.target.kind == Kind::kStandardOutput ? "" : "to ") +
                    file->Describe() + ", a terminal; give a file, or redirect standard output");
      return kExitOutputUnusable;
    }
    if (output.target.kind == Kind::kStandardOutput) standard_output_taken_ = true;
  }
  return 0;
}

int Session::StartEncoders() {
  if (gif_file_)
    gif_ = std::make_unique<GifWriter>(gif_file_->stream(), options_.aspect, options_.size, options_.gif_timing);
  if (webp_file_) webp_ = std::make_unique<WebpWriter>(webp_file_->stream(), options_.aspect, options_.size);
  if (video_file_) {
    // The video containers go back to fill in sizes and indexes once the
    // last frame is written, which a pipe cannot do: say so now, not after
    // the whole run.
    if (ftello(video_file_->stream()) < 0) {
      Say(err_, "--video goes to " + video_file_->Describe() +
                    ", which cannot be sought in; give a file name (a video file is finished by going back into it)");
      return kExitOutputUnusable;
    }
    video_ = std::make_unique<VideoWriter>(video_file_->stream(), *VideoFormatFor(*options_.video), options_.aspect,
                                           options_.size, VideoDefaultScale(*options_.video));
  }
  if (trace_file_) trace_ = std::make_unique<TraceFile>(trace_file_->stream());
  return 0;
}

int Session::Interrupted(int signal_number) {
  progress_.Clear();
  Say(err_, "interrupted; nothing written");
  return platform::ExitStatusForSignal(signal_number);
}

void Session::Fail(const std::string& why) {
  if (failure_.empty()) failure_ = why;
}

void Session::OnShown(const ShownPicture& shown) {
  if (!failure_.empty()) return;
  std::string why;
  if (gif_ && !gif_->AddFrame(shown, why)) {
    Fail("cannot write " + gif_file_->Describe() + ": " + why);
    return;
  }
  if (webp_ && !webp_->AddFrame(shown, why)) {
    Fail("cannot write " + webp_file_->Describe() + ": " + why);
    return;
  }
  if (video_ && !video_->AddFrame(shown, why)) {
    Fail("cannot write " + video_file_->Describe() + ": " + why);
    return;
  }
  if (frames_ && !frames_->Add(shown, why)) Fail(why);
}

void Session::OnPresent(const platform::Picture& picture, int64_t refresh) {
  if (!first_refresh_) first_refresh_ = refresh;
  stream_.Present(picture, refresh);
  progress_.Update(refresh - *first_refresh_ + 1, stream_.pictures());
  // A trace that can no longer be written (a reader gone, a full disk)
  // need not wait for the end of the run to say so.
  if (trace_file_ && trace_file_->write_error())
    Fail("cannot write " + trace_file_->Describe() + ": " + std::strerror(trace_file_->write_error()));
  if (!failure_.empty()) throw CaptureFailed{};
}

// Runs inside the machine's own clean-up too, so it must not throw.
void Session::OnClose(const platform::Picture& last, int64_t refresh) {
  try {
    stream_.Close(refresh);
    if (final_file_) final_picture_ = platform::OwnedPicture::From(last);
  } catch (const std::bad_alloc&) {
    out_of_memory_ = true;
    Fail("out of memory");
  }
}

// Running out of memory anywhere is one line and status 1; the outputs'
// destructors remove what was written.
int Session::Run() {
  try {
    return RunAndWrite();
  } catch (const std::bad_alloc&) {
    progress_.Clear();
    Say(err_, "out of memory; nothing written");
    return kExitOutOfMemory;
  }
}

int Session::RunAndWrite() {
  const platform::DemoProgram* program = platform::FindDemoProgram(options_.program);
  if (const int status = PrepareOutputs()) return status;

  platform::VirtualClock virtual_clock;
  platform::RealClock real_clock;
  platform::MachineConfig config;
  config.program_name = options_.program;
  config.clock = options_.realtime ? static_cast<platform::Clock*>(&real_clock) : &virtual_clock;
  config.open_display = platform::RecorderOpener(
      [this](const platform::Picture& p, int64_t refresh) { OnPresent(p, refresh); },
      [this](const platform::Picture& p, int64_t refresh) { OnClose(p, refresh); });
  config.trace = trace_.get();
  // The program's own console text must not end up inside an output that
  // goes to standard output.
  std::FILE* console = standard_output_taken_ ? err_ : out_;
  config.console_out = [console](std::string_view t) { std::fwrite(t.data(), 1, t.size(), console); };
  config.error_out = [this](std::string_view t) {
    progress_.Clear();
    std::fflush(out_);
    std::fwrite(t.data(), 1, t.size(), err_);
  };

  int status = 0;
  bool stopped = false;
  {
    platform::Machine machine(std::move(config));
    try {
      status = platform::RunOnMachine(machine, program->entry);
    } catch (const CaptureFailed&) {
      stopped = true;
    }
  }  // a display left open is closed here, which ends the last picture
  progress_.Clear();

  // An interrupt first: a write it cut short is no failure of its own.
  if (const int signal_number = platform::PendingSignal()) return Interrupted(signal_number);
  if (status == platform::ExitStatusForSignal(2) || status == platform::ExitStatusForSignal(15)) {
    Say(err_, "interrupted; nothing written");
    return status;
  }
  if (stopped || !failure_.empty()) {
    Say(err_, failure_ + "; nothing written");
    return out_of_memory_ ? kExitOutOfMemory : kExitWriteFailed;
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
  if (!options_.size.given()) return platform::WriteIndexedPng(out, final_picture_->View(), why);
  ScaledPicture scaled(
      GeometryFor(final_picture_->width, final_picture_->height, options_.aspect, options_.size, 1));
  scaled.Draw(*final_picture_);
  return platform::WriteRgbPng(out, scaled.geometry().width, scaled.geometry().height, scaled.pixels().data(), why);
}

// The run went well: finish every file, then put them all in place.
int Session::Finish() {
  std::string why;
  const auto fail = [&](const std::string& text) {
    // A write to a slow reader given up on Ctrl+C fails too.
    if (const int signal_number = platform::PendingSignal()) return Interrupted(signal_number);
    Say(err_, text + "; nothing written");
    return kExitWriteFailed;
  };
  if (gif_) {
    if (!gif_->Finish(why)) {
      if (!gif_file_->Finish(why)) return fail(why);  // the stream's own error says most
      return fail("cannot write " + gif_file_->Describe() + ": " + why);
    }
    if (!gif_file_->Finish(why)) return fail(why);
  }
  if (webp_) {
    if (!webp_->Finish(why)) return fail("cannot write " + webp_file_->Describe() + ": " + why);
    if (!webp_file_->Finish(why)) return fail(why);
  }
  if (video_) {
    if (!video_->Finish(why)) return fail("cannot write " + video_file_->Describe() + ": " + why);
    if (!video_file_->Finish(why)) return fail(why);
  }
  if (final_file_) {
    if (!final_picture_)
      return fail("cannot write " + final_file_->Describe() + ": the program never left graphics mode");
    if (!WriteFinalPicture(final_file_->stream(), why)) {
      if (!final_file_->Finish(why)) return fail(why);
      return fail("cannot write " + final_file_->Describe() + ": " + why);
    }
    if (!final_file_->Finish(why)) return fail(why);
  }
  if (frames_ && frames_->frames() == 0) return fail("no PNG frames: the program showed no picture");
  if (trace_file_ && !trace_file_->Finish(why)) return fail(why);

  // A Ctrl+C now still means the person wants no output.
  if (const int signal_number = platform::PendingSignal()) return Interrupted(signal_number);
  // Renaming within a folder hardly ever fails; if it does, what was
  // already renamed stays, complete.
  const bool placed = (!gif_file_ || gif_file_->Place(why)) && (!webp_file_ || webp_file_->Place(why)) &&
                      (!video_file_ || video_file_->Place(why)) && (!final_file_ || final_file_->Place(why)) &&
                      (!frames_ || frames_->Place(why)) && (!trace_file_ || trace_file_->Place(why));
  if (!placed) {
    Say(err_, why);
    return kExitWriteFailed;
  }
  return 0;
}

}  // namespace

int RunCapture(const Options& options, std::FILE* out, std::FILE* err) {
  Session session(options, out, err);
  return session.Run();
}

}  // namespace vgacap
