#include "src/formula/grammar/generic.hpp"

#include <memory>
#include <mutex>
#include <utility>

namespace quorlin::notation {

namespace P = quorlin::parsing;

namespace {

// One grammar instance with its top level for the bound names.
struct Instance {
  Instance(const Host& host, const std::vector<Name>& names)
      : grammar(host.readEnvironment), top(grammar.formula(names)) {}
  Grammar grammar;
  Parser<model::Formula> top;
};

// The instances of one `formula` parser. A notation grammar keeps the names
// of the quantifiers it is inside while it runs, so one instance must not
// serve two runs at once; a run borrows an idle instance and builds a new
// one only when every instance is busy (a run on another thread, or a run
// nested inside another through the host's read). Sequential runs reuse the
// instance built by `formula`.
class InstancePool {
public:
  InstancePool(Host host, std::vector<Name> names)
      : host_(std::move(host)), names_(std::move(names)) {
    idle_.push_back(std::make_unique<Instance>(host_, names_));
  }

  P::Reply<model::Formula> run(P::Context& c) {
    Loan loan(*this);
    return loan.instance->top.run(c);
  }

private:
  // Gives the instance back when the run ends, also when a nesting abort
  // unwinds it (the grammar has then popped its names already).
  struct Loan {
    InstancePool& pool;
    std::unique_ptr<Instance> instance;
    explicit Loan(InstancePool& p) : pool(p), instance(p.take()) {}
    ~Loan() { pool.give(std::move(instance)); }
    Loan(const Loan&) = delete;
    Loan& operator=(const Loan&) = delete;
  };

  std::unique_ptr<Instance> take() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!idle_.empty()) {
        std::unique_ptr<Instance> i = std::move(idle_.back());
        idle_.pop_back();
        return i;
      }
    }
    return std::make_unique<Instance>(host_, names_);
  }

  void give(std::unique_ptr<Instance> i) noexcept {
    std::lock_guard<std::mutex> lock(mutex_);
    try {
      idle_.push_back(std::move(i));
    } catch (...) {
      // Out of memory: drop the instance; a later run builds another.
    }
  }

  const Host host_;
  const std::vector<Name> names_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Instance>> idle_;
};

} // namespace

Parser<model::Formula> formula(const Host& host, std::vector<Name> boundNames) {
  auto pool = std::make_shared<InstancePool>(host, std::move(boundNames));
  return Parser<model::Formula>::make([pool](P::Context& c) { return pool->run(c); });
}

Parser<model::Formula> qelmFormula(const Host& host) {
  return skipWhiteSpace() >> formula(host) << endOfInput();
}

Parser<Unit> openParenToken() { return spellingToken(spelling::leftParen); }
Parser<Unit> closeParenToken() { return spellingToken(spelling::rightParen); }
Parser<Unit> commaToken() { return spellingToken(spelling::comma); }

} // namespace quorlin::notation
