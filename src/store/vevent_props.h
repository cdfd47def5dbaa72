#pragma once
// The properties of one VEVENT that the store reads, found in one pass over
// its items: the load's record, the editable fields and the occurrence view
// all start from this.
#include <cstddef>
#include <vector>

#include "ical/component.h"

namespace mobrin {

// Every property of one name, in order: the first kept apart, so that the
// usual event (one RRULE at most) allocates nothing.
class PropertyList {
 public:
  void add(const ical::Property* p) {
    if (!first_) first_ = p;
    else rest_.push_back(p);
  }
  bool empty() const { return first_ == nullptr; }
  const ical::Property* front() const { return first_; }
  std::size_t size() const { return first_ ? rest_.size() + 1 : 0; }
  const ical::Property* operator[](std::size_t i) const { return i == 0 ? first_ : rest_[i - 1]; }

  class Iterator {
   public:
    Iterator(const PropertyList& list, std::size_t i) : list_(&list), i_(i) {}
    const ical::Property* operator*() const { return (*list_)[i_]; }
    Iterator& operator++() {
      ++i_;
      return *this;
    }
    bool operator==(const Iterator& other) const { return i_ == other.i_; }

   private:
    const PropertyList* list_;
    std::size_t i_;
  };
  Iterator begin() const { return {*this, 0}; }
  Iterator end() const { return {*this, size()}; }

 private:
  const ical::Property* first_ = nullptr;
  std::vector<const ical::Property*> rest_;
};

// The first of each property read once per event (null when absent), and
// every RRULE, RDATE and EXDATE.
struct VeventProps {
  const ical::Property* dtstart = nullptr;
  const ical::Property* dtend = nullptr;
  const ical::Property* duration = nullptr;
  const ical::Property* uid = nullptr;
  const ical::Property* dtstamp = nullptr;
  const ical::Property* created = nullptr;
  const ical::Property* summary = nullptr;
  const ical::Property* description = nullptr;
  const ical::Property* categories = nullptr;
  const ical::Property* location = nullptr;
  const ical::Property* status = nullptr;
  const ical::Property* recurrence_id = nullptr;
  const ical::Property* sequence = nullptr;
  PropertyList rrules, rdates, exdates;
};

VeventProps read_vevent_props(const ical::Component& vevent);

}  // namespace mobrin
