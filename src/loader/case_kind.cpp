// The process's case kind descriptions and their orders.

#include "loader/case_kind.h"

#include <algorithm>
#include <cassert>

#include "platform/log.h"
#include "platform/reflection.h"

namespace cp {

const CaseKind* CaseKindRegistry::Insert(CaseKind kind) {
  if (const CaseKind* known = ForSetter(kind.setterType)) return known;
  const TypeInfo* setter = Registry().Find(kind.setterType);
  const TypeInfo* panel = Registry().Find(kind.panelType);
  // A wiring fault of the program, not of any content: the classes are
  // registered right before their kind in the same registration function.
  assert(setter && panel && "register the setter and panel classes before their case kind");
  if (!setter || !panel) {
    Log::Error(std::string("case kind of ") + kind.setterType.name() +
               ": its setter and panel classes must be registered first");
    return nullptr;
  }
  kind.setter = setter->name;
  kind.panel = panel->name;
  if (!kind.courseKey.empty() && !kind.expand) {
    Log::Error("case kind " + kind.setter + ": the course key '" + kind.courseKey +
               "' needs an expansion");
    kind.courseKey.clear();
  }
  if (!kind.courseKey.empty() && ForCourseKey(kind.courseKey)) {
    Log::Error("case kind " + kind.setter + ": the course key '" + kind.courseKey +
               "' is taken by another kind");
    kind.courseKey.clear();
  }

  const ServerNumbering& n = kind.serverNumbering;
  if (n.place > 0 && (!n.carries || !n.markFirst || !n.number || !n.resetCounter)) {
    Log::Error("case kind " + kind.setter + ": a server numbering needs all its steps");
    kind.serverNumbering = {};
  }

  kinds_.push_back(std::make_unique<CaseKind>(std::move(kind)));
  const CaseKind* added = kinds_.back().get();
  all_.push_back(added);
  if (added->switchedOffAt >= 0) {
    // Stable: equal places keep registration order.
    auto at =
        std::upper_bound(switchedOff_.begin(), switchedOff_.end(), added->switchedOffAt,
                         [](int place, const CaseKind* k) { return place < k->switchedOffAt; });
    switchedOff_.insert(at, added);
  }
  if (added->serverNumbering.place > 0) {
    auto at = std::upper_bound(
        serverNumbered_.begin(), serverNumbered_.end(), added->serverNumbering.place,
        [](int place, const CaseKind* k) { return place < k->serverNumbering.place; });
    serverNumbered_.insert(at, added);
  }
  return added;
}

const CaseKind* CaseKindRegistry::ForSetter(std::type_index setterType) const {
  // Within one program a class's type name is one text: compared by address
  // first, a case finds its kind without a string comparison per kind.
  for (const CaseKind* k : all_)
    if (k->setterType.name() == setterType.name()) return k;
  for (const CaseKind* k : all_)
    if (k->setterType == setterType) return k;
  return nullptr;
}

const CaseKind* CaseKindRegistry::ForCourseKey(std::string_view key) const {
  for (const CaseKind* k : all_)
    if (!k->courseKey.empty() && k->courseKey == key) return k;
  return nullptr;
}

CaseKindRegistry& CaseKinds() {
  static CaseKindRegistry kinds;
  return kinds;
}

}  // namespace cp
