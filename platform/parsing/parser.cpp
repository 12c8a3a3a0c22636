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

namespace detail {

class MsgNode {
public:
  enum class Shape : std::uint8_t { Leaf, Pair, Join, Relabel };

  explicit MsgNode(Shape s) : shape(s) {}

  std::uint32_t refs = 1;
  Shape shape;
  Msg a;                    // Leaf, Pair: the first message; Relabel: the new expected item
  Msg b;                    // Pair: the second message
  MsgNode* left = nullptr;  // Join: the first list; Relabel: the relabelled list (owned)
  MsgNode* right = nullptr; // Join: the second list (owned)
  MsgNode* nextDead = nullptr;

  static void retain(MsgNode* n) noexcept {
    if (n) ++n->refs;
  }
  // Releases one reference; frees every node that becomes unreferenced, iteratively.
  static void release(MsgNode* n) noexcept {
    if (!n || --n->refs > 0) return;
    MsgNode* work = n;
    while (work) {
      MsgNode* cur = work;
      work = cur->nextDead;
      for (MsgNode* child : {cur->left, cur->right}) {
        if (child && --child->refs == 0) {
          child->nextDead = work;
          work = child;
        }
      }
      cur->left = cur->right = nullptr;
      delete cur;
    }
  }
};

Msgs::Msgs(MsgNode* n) noexcept : node_(n) {}
void Msgs::retain(MsgNode* n) noexcept { MsgNode::retain(n); }
void Msgs::release(MsgNode* n) noexcept { MsgNode::release(n); }

Msgs Msgs::single(Msg m) {
  auto* n = new MsgNode(MsgNode::Shape::Leaf);
  n->a = std::move(m);
  return Msgs(n);
}

Msgs Msgs::pair(Msg a, Msg b) {
  auto* n = new MsgNode(MsgNode::Shape::Pair);
  n->a = std::move(a);
  n->b = std::move(b);
  return Msgs(n);
}

Msgs Msgs::join(const Msgs& a, const Msgs& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  auto* n = new MsgNode(MsgNode::Shape::Join);
  MsgNode::retain(a.node_);
  MsgNode::retain(b.node_);
  n->left = a.node_;
  n->right = b.node_;
  return Msgs(n);
}

Msgs Msgs::relabel(const Msgs& base, Msg expected) {
  if (base.empty()) return single(std::move(expected));
  auto* n = new MsgNode(MsgNode::Shape::Relabel);
  n->a = std::move(expected);
  MsgNode::retain(base.node_);
  n->left = base.node_;
  return Msgs(n);
}

std::vector<Msg> Msgs::flatten() const {
  std::vector<Msg> out;
  // (node, drop expected items): a relabelled list keeps everything but its expected items.
  std::vector<std::pair<const MsgNode*, bool>> stack;
  if (node_) stack.emplace_back(node_, false);
  auto emit = [&out](const Msg& m, bool dropExpected) {
    if (!(dropExpected && m.kind == MessageKind::Expected)) out.push_back(m);
  };
  while (!stack.empty()) {
    auto [n, drop] = stack.back();
    stack.pop_back();
    switch (n->shape) {
    case MsgNode::Shape::Leaf:
      emit(n->a, drop);
      break;
    case MsgNode::Shape::Pair:
      emit(n->a, drop);
      emit(n->b, drop);
      break;
    case MsgNode::Shape::Join:
      stack.emplace_back(n->right, drop);
      stack.emplace_back(n->left, drop);
      break;
    case MsgNode::Shape::Relabel:
      emit(n->a, drop);
      stack.emplace_back(n->left, true);
      break;
    }
  }
  return out;
}

std::string Msg::render() const {
  switch (form) {
  case TextForm::Text:
    return text ? *text : std::string();
  case TextForm::QuotedChar:
    return quoteString(std::u32string(1, cp));
  case TextForm::CharLiteral:
    return quoteChar(cp);
  case TextForm::EndOfInput:
    return std::string();
  }
  return std::string();
}

int comparePos(const Pos& a, const Pos& b) {
  if (a.name != b.name) {
    static const std::string none;
    int c = (a.name ? *a.name : none).compare(b.name ? *b.name : none);
    if (c != 0) return c < 0 ? -1 : 1;
  }
  if (a.line != b.line) return a.line < b.line ? -1 : 1;
  if (a.column != b.column) return a.column < b.column ? -1 : 1;
  return 0;
}

} // namespace detail

Error mergeErrorSlow(const Error& a, const Error& b) {
  bool na = a.unknown();
  bool nb = b.unknown();
  if (nb && !na) return a;
  if (na && !nb) return b;
  int c = detail::comparePos(a.pos, b.pos);
  if (c == 0) return Error{a.pos, detail::Msgs::join(a.msgs, b.msgs)};
  return c > 0 ? a : b;
}

Error setExpected(const Error& e, std::shared_ptr<const std::string> label) {
  return Error{e.pos, detail::Msgs::relabel(
                          e.msgs, detail::textMsg(MessageKind::Expected, std::move(label)))};
}

Context::Context(const Input& input, std::any env, std::size_t nestingLimit, bool quiet)
    : input_(input), data_(input_.text ? input_.text->data() : ""),
      size_(input_.text ? input_.text->size() : 0), quiet_(quiet), env_(std::move(env)),
      nestingLimit_(nestingLimit) {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    void* addr = nullptr;
    std::size_t size = 0;
    if (pthread_attr_getstack(&attr, &addr, &size) == 0 && addr != nullptr) {
      std::size_t usable = size;
#if defined(QUORLIN_ADDRESS_SANITIZER)
      // AddressSanitizer misreads an exception thrown from more than 64 MB below the stack's
      // top (it reports false errors), so sanitizer builds stop deep parses earlier.
      usable = std::min<std::size_t>(usable, std::size_t{56} * 1024 * 1024);
#endif
      std::size_t margin = std::clamp<std::size_t>(usable / 16, 256 * 1024, 4 * 1024 * 1024);
      stackFloor_ = reinterpret_cast<std::uintptr_t>(addr) + (size - usable) + margin;
    }
    pthread_attr_destroy(&attr);
  }
}

char32_t Context::peekMultiByte() const noexcept {
  std::size_t length = 0;
  return decodeUtf8At(data_ + state.offset, &length);
}

const std::string* Context::intern(const std::string& name) {
  if (name == input_.sourceName) return &input_.sourceName;
  for (const std::string& n : names_)
    if (n == name) return &n;
  names_.push_back(name);
  return &names_.back();
}

void Context::enterNesting() {
  ++depth_;
  auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  if (depth_ > nestingLimit_) {
    --depth_;
    throw ParseAbort{sourcePos(), "input nested too deeply: more than " +
                                      std::to_string(nestingLimit_) + " levels"};
  }
  if (stackFloor_ != 0 && here < stackFloor_) {
    --depth_;
    throw ParseAbort{sourcePos(), "input nested too deeply: the parser's stack is exhausted"};
  }
}

ParseError Context::toParseError(const Error& e) const {
  ParseError out;
  out.pos = SourcePos{e.pos.name ? *e.pos.name : std::string(), e.pos.line, e.pos.column};
  for (const detail::Msg& m : e.msgs.flatten())
    out.messages.push_back({m.kind, m.render()});
  return out;
}

Parser<SourcePos> getPosition() {
  return Parser<SourcePos>::make(
      [](Context& c) { return Reply<SourcePos>::success(false, c.sourcePos(), c.unknownError()); });
}

// The same outcomes as label(satisfy(== ch), "\"ch\""), built with one message node.
Parser<char32_t> char_(char32_t ch) {
  auto expected = detail::shareText(quoteString(std::u32string(1, ch)));
  return Parser<char32_t>::make([ch, expected](Context& c) -> Reply<char32_t> {
    if (!c.atEnd() && c.peek() == ch) {
      advance(c.state, ch);
      return Reply<char32_t>::success(true, ch, c.unknownError());
    }
    return Reply<char32_t>::failure(false, detail::expectedHere(c, expected));
  });
}

Parser<char32_t> anyChar() {
  return satisfy([](char32_t) { return true; });
}

Parser<char32_t> oneOf(std::u32string chars) {
  return satisfy(
      [chars = std::move(chars)](char32_t x) { return chars.find(x) != std::u32string::npos; });
}

Parser<char32_t> noneOf(std::u32string chars) {
  return satisfy(
      [chars = std::move(chars)](char32_t x) { return chars.find(x) == std::u32string::npos; });
}

Parser<char32_t> space() { return label(satisfy(isSpaceChar), "space"); }
// The same outcomes as label(skipMany(space()), "white space"), without a node per character.
Parser<Unit> spaces() {
  static const auto space = detail::shareText("space");
  static const auto whiteSpace = detail::shareText("white space");
  return Parser<Unit>::make([](Context& c) -> Reply<Unit> {
    bool skipped = false;
    while (!c.atEnd() && isSpaceChar(c.peek())) {
      advance(c.state, c.peek());
      skipped = true;
    }
    return Reply<Unit>::success(skipped, Unit{},
                                detail::expectedHere(c, skipped ? space : whiteSpace));
  });
}
Parser<char32_t> letter() { return label(satisfy(isLetterChar), "letter"); }
Parser<char32_t> digit() { return label(satisfy(isDigitChar), "digit"); }
Parser<char32_t> alphaNum() { return label(satisfy(isAlphaNumChar), "letter or digit"); }

namespace {

// A word as code points and as UTF-8, with its expected item.
struct Word {
  std::u32string points;
  std::string bytes;
  std::shared_ptr<const std::string> expected;
};

std::shared_ptr<const Word> makeWord(std::string_view word) {
  std::optional<std::u32string> decoded = decodeUtf8(word);
  if (!decoded) fatal("internal error: a keyword that is not UTF-8");
  auto expected = detail::shareText(quoteString(*decoded));
  return std::make_shared<const Word>(Word{std::move(*decoded), std::string(word), expected});
}

// The outcome of `string(word)`, without its value.
Reply<Unit> matchWord(Context& c, const Word& w) {
  if (w.points.empty()) return Reply<Unit>::success(false, Unit{}, c.unknownError());
  const std::size_t start = c.state.offset;
  const std::size_t n = w.bytes.size();
  if (n <= c.size() - start && std::memcmp(c.bytes() + start, w.bytes.data(), n) == 0) {
    for (char32_t ch : w.points)
      advance(c.state, ch);
    return Reply<Unit>::success(true, Unit{}, c.unknownError());
  }
  // The first differing character: equal characters have equal encodings.
  std::size_t at = start;
  std::size_t i = 0;
  for (; i < w.points.size(); ++i) {
    if (at >= c.size()) break;
    std::size_t length = 0;
    if (decodeUtf8At(c.bytes() + at, &length) != w.points[i]) break;
    at += length;
  }
  // The error lies where the word began; a later difference counts as consumed input.
  if (c.quiet()) return Reply<Unit>::failure(i > 0, c.unknownError());
  detail::Msg found;
  if (at >= c.size()) {
    found = {MessageKind::SysUnexpected, detail::TextForm::EndOfInput, 0, {}};
  } else {
    std::size_t length = 0;
    found = {MessageKind::SysUnexpected,
             detail::TextForm::QuotedChar,
             decodeUtf8At(c.bytes() + at, &length),
             {}};
  }
  Error e{c.pos(),
          detail::Msgs::pair(detail::textMsg(MessageKind::Expected, w.expected), std::move(found))};
  return Reply<Unit>::failure(i > 0, std::move(e));
}

} // namespace

Parser<std::u32string> string(std::string_view word) {
  return Parser<std::u32string>::make([w = makeWord(word)](Context& c) -> Reply<std::u32string> {
    Reply<Unit> r = matchWord(c, *w);
    if (!r.ok) return Reply<std::u32string>::failure(r.consumed, std::move(r.error));
    return Reply<std::u32string>::success(r.consumed, w->points, std::move(r.error));
  });
}

Parser<Unit> literal(std::string_view word) {
  return Parser<Unit>::make([w = makeWord(word)](Context& c) { return matchWord(c, *w); });
}

Parser<Unit> eof() {
  static const auto endOfInput = detail::shareText("end of input");
  return Parser<Unit>::make([](Context& c) -> Reply<Unit> {
    if (c.atEnd()) return Reply<Unit>::success(false, Unit{}, detail::expectedHere(c, endOfInput));
    if (c.quiet()) return Reply<Unit>::failure(false, c.unknownError());
    detail::Msg expected = detail::textMsg(MessageKind::Expected, endOfInput);
    detail::Msg found{MessageKind::Unexpected, detail::TextForm::CharLiteral, c.peek(), {}};
    return Reply<Unit>::failure(false, Error{c.pos(), detail::Msgs::pair(expected, found)});
  });
}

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
