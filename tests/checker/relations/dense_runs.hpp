// Test support: the pairs of a brute-force universe that a two-track dense automaton accepts.
#pragma once

#include "checker/automata/dense/dense_ta.hpp"
#include "tests/checker/relations/brute.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace quorlin::zep::test {

// The pairs of the universe that a two-track dense automaton accepts: the states of every pair
// of terms (or of a term beside an absent track) computed once from those of their arguments.
class Dense_runs {
public:
  Dense_runs(const Universe& u, const dense::Dense_ta& a) : u_(u), a_(a), n_(u.size() + 1) {
    for (std::size_t r = 0; r < a.rule_count(); ++r)
      by_sym_[{a.sym(r)[0], a.sym(r)[1]}].push_back(r);
    for (std::size_t i = 0; i < u.size(); ++i) {
      const Symbol& f = u.terms[i].f;
      entry_.push_back(0);
      for (std::size_t e = 1; a.table() != nullptr && e <= a.table()->size(); ++e)
        if (a.table()->symbol(static_cast<dense::Sym>(e)) == f) entry_.back() = e;
    }
    memo_.resize(n_ * n_);
  }

  Rel accepted() {
    Rel out(u_.size());
    for (std::size_t i = 0; i < u_.size(); ++i)
      for (std::size_t j = 0; j < u_.size(); ++j) {
        const std::vector<char>& s = states(i, j);
        for (dense::State f : a_.finals())
          if (s[f]) out.set(i, j);
      }
    return out;
  }

private:
  // i or j == u.size() stands for an absent track; the depth is the universe's, at most 3.
  const std::vector<char>& states(std::size_t i, std::size_t j) {
    std::optional<std::vector<char>>& m = memo_[i * n_ + j];
    if (m) return *m;
    const std::size_t none = u_.size();
    std::vector<char> out(a_.states(), 0);
    const std::size_t ki = i == none ? 0 : u_.kids[i].size();
    const std::size_t kj = j == none ? 0 : u_.kids[j].size();
    const std::size_t arity = std::max(ki, kj);
    std::vector<const std::vector<char>*> args;
    for (std::size_t k = 0; k < arity; ++k)
      args.push_back(&states(k < ki ? u_.kids[i][k] : none, k < kj ? u_.kids[j][k] : none));
    const dense::Sym si = i == none ? 0 : entry_[i], sj = j == none ? 0 : entry_[j];
    if (auto it = by_sym_.find({si, sj}); it != by_sym_.end())
      for (std::size_t r : it->second) {
        bool fits = a_.arity(r) == arity;
        for (std::size_t k = 0; fits && k < arity; ++k)
          fits = (*args[k])[a_.args_of(r)[k]] != 0;
        if (fits) out[a_.targets()[r]] = 1;
      }
    m = std::move(out);
    return *m;
  }

  const Universe& u_;
  const dense::Dense_ta& a_;
  std::size_t n_;
  std::map<std::pair<dense::Sym, dense::Sym>, std::vector<std::size_t>> by_sym_;
  std::vector<dense::Sym> entry_;
  std::vector<std::optional<std::vector<char>>> memo_;
};

inline Rel rel_of_dense(const Universe& u, const dense::Dense_ta& a) {
  return Dense_runs(u, a).accepted();
}

} // namespace quorlin::zep::test
