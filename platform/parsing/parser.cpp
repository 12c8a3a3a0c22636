#include "platform/parsing/parser.hpp"
#include "base/sanitizer.hpp"

#include "base/memory.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <pthread.h>

namespace quorlin::parsing {

namespace {

std::atomic<bool> verifyQuietPasses{false};

} // namespace

void setVerifyQuietPasses(bool on) noexcept { verifyQuietPasses.store(on); }

namespace detail {

bool verifyingQuietPasses() noexcept { return verifyQuietPasses.load(std::memory_order_relaxed); }

void checkSamePass(const PassEnd& quiet, const PassEnd& normal) {
  if (quiet.ok != normal.ok || quiet.consumed != normal.consumed || quiet.offset != normal.offset)
    fatal("internal error: a parse took another path when it built its messages");
}

} // namespace detail

namespace {

thread_local bool onLargeStack = false;

// A thread with a stack of a chosen size that runs bodies for one calling thread, one at a
// time. It is made on first use and kept until the calling thread ends (creating a thread per
// parse costs far more than the hand-over), and made again, larger, when a run needs more.
class StackWorker {
public:
  explicit StackWorker(std::size_t stackSize) : stackSize_(stackSize) {
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return;
    started_ = pthread_attr_setstacksize(&attr, stackSize) == 0 &&
               pthread_create(&thread_, &attr, &StackWorker::loop, this) == 0;
    pthread_attr_destroy(&attr);
  }
  ~StackWorker() {
    if (!started_) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    pthread_join(thread_, nullptr);
  }
  StackWorker(const StackWorker&) = delete;
  StackWorker& operator=(const StackWorker&) = delete;

  bool started() const noexcept { return started_; }
  std::size_t stackSize() const noexcept { return stackSize_; }

  void run(const std::function<void()>& body) {
    std::unique_lock<std::mutex> lock(mutex_);
    job_ = &body;
    error_ = nullptr;
    wake_.notify_all();
    done_.wait(lock, [this] { return job_ == nullptr; });
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
  }

private:
  static void* loop(void* self) {
    auto* w = static_cast<StackWorker*>(self);
    // Before this thread's first allocation, so that it shares the program's heap.
    apply_memory_policy();
    onLargeStack = true;
    std::unique_lock<std::mutex> lock(w->mutex_);
    for (;;) {
      w->wake_.wait(lock, [w] { return w->stop_ || w->job_ != nullptr; });
      if (w->stop_) return nullptr;
      lock.unlock();
      std::exception_ptr error;
      try {
        (*w->job_)();
      } catch (...) {
        error = std::current_exception();
      }
      lock.lock();
      w->error_ = error;
      w->job_ = nullptr;
      w->done_.notify_all();
    }
  }

  std::size_t stackSize_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  const std::function<void()>* job_ = nullptr;
  std::exception_ptr error_;
  bool stop_ = false;
  bool started_ = false;
  pthread_t thread_{};
};

} // namespace

std::size_t stackForNesting(std::size_t textBytes, std::size_t nestingLimit) noexcept {
  const std::size_t levels = std::min(
      nestingLimit, textBytes > maxWorkerStack ? maxWorkerStack : textBytes * levelsPerByte);
  const std::size_t wanted = baseWorkerStack + levels * stackPerLevel;
  std::size_t size = baseWorkerStack;
  while (size < wanted && size < maxWorkerStack)
    size *= 2;
  return std::min(size, maxWorkerStack);
}

void runWithStack(std::size_t stackBytes, const std::function<void()>& body) {
  // Already on a worker (a parse inside a run): run here.
  if (onLargeStack) return body();
  stackBytes = std::clamp(stackBytes, baseWorkerStack, maxWorkerStack);
  thread_local std::unique_ptr<StackWorker> worker;
  if (!worker || worker->stackSize() < stackBytes) {
    worker.reset();
    worker = std::make_unique<StackWorker>(stackBytes);
  }
  // A stack that cannot be had is memory that cannot be had.
  if (!worker->started()) {
    worker.reset();
    throw std::bad_alloc();
  }
  worker->run(body);
}

void runWithLargeStack(const std::function<void()>& body) { runWithStack(maxWorkerStack, body); }

} // namespace quorlin::parsing
