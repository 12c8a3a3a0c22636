/*
 * Does the out-of-line work of a parse run: it builds and frees the shared message lists behind
 * errors, merges and relabels errors, and gives the context its nesting guard, name table and
 * final error conversion. Errors carry reference-counted trees of messages; merging and
 * relabelling put a node on top, and text is produced when `toParseError` walks the tree with
 * `flatten` and renders what survives. The reference counts are plain integers and the stack floor
 * comes from the constructing thread, so a run has to stay on one thread.
 */
#include "platform/parsing/context.hpp"

#include "base/sanitizer.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <pthread.h>

namespace quorlin::parsing {

namespace detail {

class MsgNode {
public:
  enum class Shape : std::uint8_t { Leaf, Pair, Join, Relabel };

  explicit MsgNode(Shape s) : shape(s) {}

  // Starts at 1 for the `Msgs` that adopts the new node; a parent node holds one more reference on
  // each child.
  std::uint32_t refs = 1;
  Shape shape;
  Msg a;                    // Leaf, Pair: the first message; Relabel: the new expected item
  Msg b;                    // Pair: the second message
  MsgNode* left = nullptr;  // Join: the first list; Relabel: the relabelled list (owned)
  MsgNode* right = nullptr; // Join: the second list (owned)
  // Links dead nodes into the worklist of `release`, which therefore needs neither allocation nor
  // recursion, however deep the tree.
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
      // Taken before the children are pushed, since they are chained in front of the remaining
      // work.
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

// Adopts the caller's reference without retaining, which fits the count of 1 a new node starts
// with.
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
  // Returning the other operand keeps null the one form of an empty list, so `unknown()` can test
  // just the pointer.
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
    // The raw pointers on the stack stay valid because this list keeps its whole tree alive.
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
      // The right list goes in first so that the left one is popped, and emitted, first.
      stack.emplace_back(n->right, drop);
      stack.emplace_back(n->left, drop);
      break;
    case MsgNode::Shape::Relabel:
      // The new label obeys the flag from above, while everything below loses its expected items.
      // Relabelling as "A" and then as "B" thus yields "B" alone plus the other kinds of message.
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
  // Equal pointers skip the text comparison; different pointers to equal text still fall through
  // to line and column. A missing name compares as the empty string.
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
  // An error with messages beats one without, even when the latter lies further on. Otherwise the
  // later position wins: of 3:5 and 3:9, the one at 3:9. At equal positions the messages are
  // joined, those of `a` first.
  if (nb && !na) return a;
  if (na && !nb) return b;
  int c = detail::comparePos(a.pos, b.pos);
  if (c == 0) return Error{a.pos, detail::Msgs::join(a.msgs, b.msgs)};
  return c > 0 ? a : b;
}

Error setExpected(const Error& e, std::shared_ptr<const std::string> label) {
  // An unknown error gains the label as its sole message and so stops being unknown.
  return Error{e.pos, detail::Msgs::relabel(
                          e.msgs, detail::textMsg(MessageKind::Expected, std::move(label)))};
}

// The text pointer and size are read from the member `input_`, which is declared before them, so
// they refer to the context's own copy of the input.
Context::Context(const Input& input, std::any env, std::size_t nestingLimit, bool quiet)
    : input_(input), data_(input_.text ? input_.text->data() : ""),
      size_(input_.text ? input_.text->size() : 0), quiet_(quiet), env_(std::move(env)),
      nestingLimit_(nestingLimit) {
  pthread_attr_t attr;
  // If the stack bounds can't be read, `stackFloor_` stays 0 and the nesting limit alone guards
  // the run.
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
      // The margin leaves room for the frames between two checks and for the throw itself. An 8
      // MiB stack gives 8 MiB / 16 = 512 KiB, within the clamp.
      std::size_t margin = std::clamp<std::size_t>(usable / 16, 256 * 1024, 4 * 1024 * 1024);
      // `addr` is the lowest address and the stack grows down towards it; `size - usable` skips
      // the part a sanitizer build gives up.
      stackFloor_ = reinterpret_cast<std::uintptr_t>(addr) + (size - usable) + margin;
    }
    pthread_attr_destroy(&attr);
  }
}

char32_t Context::peekMultiByte() const noexcept {
  std::size_t length = 0;
  // The decoded length is dropped because `advance` works out the byte count from the character's
  // value.
  return decodeUtf8At(data_ + state.offset, &length);
}

const std::string* Context::intern(const std::string& name) {
  // One pointer per distinct name lets `mergeError` compare names by pointer on its fast path.
  if (name == input_.sourceName) return &input_.sourceName;
  for (const std::string& n : names_)
    if (n == name) return &n;
  // A deque's `push_back` leaves existing elements in place, so pointers handed out earlier stay
  // valid.
  names_.push_back(name);
  return &names_.back();
}

void Context::enterNesting() {
  ++depth_;
  auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  if (depth_ > nestingLimit_) {
    // A refused level is uncounted before the throw, so `leaveNesting` must be called only after a
    // successful entry. With a limit of 10000, the 10001st level is refused.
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

} // namespace quorlin::parsing
