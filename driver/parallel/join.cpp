// The join (join.hpp).
#include "driver/parallel/join.hpp"

#include <charconv>

#include "driver/job_frame.hpp"

namespace freecells {

// Turns the framed output of the jobs back into plain answers in plan order. feed cuts the bytes
// into lines, line takes each as an answer, a part's value, a failure or a frame's end, and
// close_frame checks the whole frame before its answers are written. The answers and the line
// count belong to one frame, while case_sum_ carries over the frames of a dealt case. The first
// fault goes through stop, after which feed takes nothing more.
std::string describe_job(const PlannedJob& job) {
  if (job.parts > 0) {
    return "case " + std::to_string(job.first_case) + ", part " + std::to_string(job.part + 1) +
           " of " + std::to_string(job.parts);
  }
  if (job.cases == 1) return "case " + std::to_string(job.first_case);
  return "cases " + std::to_string(job.first_case) + ".." +
         std::to_string(job.first_case + job.cases - 1);
}

Join::Join(const JobTable& jobs, OutputSink& output, std::string fingerprint, OutputSink* progress)
    : jobs_(jobs), output_(output), fingerprint_(std::move(fingerprint)), progress_(progress) {}

bool Join::feed(std::string_view bytes) {
  while (!stopped_ && !bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    if (end == std::string_view::npos) {
      partial_.append(bytes);
      break;
    }
    bool kept;
    // A line that lies whole in this chunk is passed on without a copy; only one split over calls
    // is put together in partial_.
    if (partial_.empty()) {
      kept = line(bytes.substr(0, end));
    } else {
      partial_.append(bytes.substr(0, end));
      kept = line(partial_);
      partial_.clear();
    }
    bytes.remove_prefix(end + 1);
    if (!kept) break;
  }
  return !stopped_;
}

bool Join::line(std::string_view text) {
  if (!job_) {
    // The job is looked up at its frame's first line, and frames must come in plan order, so it is
    // the one after the last completed.
    job_ = jobs_.find(completed_ + 1);
    if (!job_) return stop("GNU parallel passed on answers of a job that was not planned");
  }
  if (!text.empty() && text[0] == kFrameEnd) return close_frame(text);
  if (!text.empty() && text[0] == kFrameFailure) {
    // Drops the marker and the character after it; the minimum keeps a line holding only the
    // marker in range.
    text.remove_prefix(std::min<std::size_t>(text.size(), 2));
    return stop(std::string(text), true);
  }
  ++lines_;
  if (job_->parts == 0) {
    if (!is_answer(text)) return stop("its output is not a job's answers");
    answers_.append(text);
    answers_ += '\n';
    return true;
  }
  if (!read_part_value(text, part_value_)) return stop("its output is not a part's value");
  return true;
}

bool Join::close_frame(std::string_view text) {
  FrameEnd end;
  if (!read_frame_end(text, end)) return stop("its output is not a job's answers");
  if (end.job != job_->number) return stop("its answers did not arrive");
  const int64_t expected = job_->parts > 0 ? 1 : job_->cases;
  // The frame's own count shows lines lost or added on the way; the plan's count below shows a job
  // that answered too few or too many cases.
  if (end.lines != lines_) {
    return stop("its frame holds " + std::to_string(lines_) + " lines but counts " +
                std::to_string(end.lines));
  }
  if (lines_ != expected) {
    return stop("it gave " + std::to_string(lines_) + " lines where " + std::to_string(expected) +
                " were due");
  }
  if (job_->parts > 0 && end.fingerprint != fingerprint_) {
    return stop("its part was dealt by another release (fingerprint " +
                    std::string(end.fingerprint) + ", here " + fingerprint_ +
                    "): parts add up only when every host runs the same release",
                true);
  }
  if (job_->parts > 0) {
    // Unsigned addition wraps without undefined behaviour, so a running sum may pass the signed
    // range and the final one still be exact.
    case_sum_ += static_cast<uint64_t>(part_value_);
    if (job_->part + 1 == job_->parts) {
      // The parts add up to the case's line, which lies in 1..2^62 + 1.
      const auto sum = static_cast<int64_t>(case_sum_);
      case_sum_ = 0;
      if (sum < 1 || sum > kLargestAnswer) {
        return stop("its case's parts add up to " + std::to_string(sum) +
                    ", which is no case's answer");
      }
      char line[24];
      char* stop_at = std::to_chars(line, line + 23, sum).ptr;
      *stop_at++ = '\n';
      answers_.assign(line, stop_at);
    }
  }
  // Empty for a part that is not its case's last: nothing is written, but the part still counts as
  // a completed job.
  if (!answers_.empty()) {
    // The run says why (write_error, failure_line.hpp).
    if ((write_error_ = output_.write(answers_)) != 0) return stop({});
  }
  answers_.clear();
  lines_ = 0;
  cost_done_ += job_->cost;
  completed_ = job_->number;
  job_.reset();
  report_progress();
  return true;
}

void Join::counted_here(int64_t number) {
  // Jobs through `number` must already be in the table, since the lookup's result is used
  // unchecked.
  for (; completed_ < number; ++completed_) cost_done_ += jobs_.find(completed_ + 1)->cost;
  report_progress();
}

bool Join::stop(std::string why, bool job_said) {
  stopped_ = true;
  job_said_ = job_said;
  why_ = std::move(why);
  return false;
}

void Join::report_progress() {
  if (progress_ == nullptr) return;
  const int64_t planned = jobs_.planned_cost();
  // The product is taken in 128 bits because a cost times 100 can pass 64. The share can also fall
  // as the plan grows: 50 units done of 100 is 50%, of 200 it is 25%.
  const int64_t percent =
      planned <= 0 ? 100 : static_cast<int64_t>(static_cast<__int128>(cost_done_) * 100 / planned);
  if (percent == percent_) return;
  percent_ = percent;
  progress_->write("\rfreecells-parallel: " + std::to_string(percent) + "% of the work planned (" +
                   std::to_string(completed_) + " of " + std::to_string(jobs_.planned()) +
                   " jobs)");
}

}  // namespace freecells
