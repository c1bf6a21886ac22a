/*
 * Passes a component's enable changes and sequence requests on to the current engine, which runs
 * the hooks and keeps the sequences.
 */
#include "platform/core/Component.h"

#include "platform/core/Engine.h"
#include "platform/services/Log.h"

namespace fb {

// Owner, id and lifecycle flags keep their defaults, so a clone goes through awake and start on
// its own.
Component::Component(const Component& other) : enabled_(other.enabled_) {}

Component::~Component() = default;

Transform& Component::transform() const { return owner_->transform(); }


void Component::setEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    // During scene building just the flag changes; switchScene wakes components afterwards and
    // reads it then.
    if (!owner_ || !owner_->activeInHierarchy() || Engine::current().building()) return;
    if (on)
        Engine::current().componentBecameActive(*this);
    else
        Engine::current().componentBecameInactive(*this);
}

SequenceHandle Component::startSequence(Sequence s) {
    if (!owner_ || !owner_->activeInHierarchy()) {
        Log::warning("Sequence not started: object '" + (owner_ ? owner_->name() : std::string("?")) + "' is inactive");
        return {};
    }
    return Engine::current().startSequence(*this, std::move(s));
}

void Component::stopSequence(SequenceHandle h) { Engine::current().stopSequence(h); }
void Component::stopAllSequences() { Engine::current().stopSequencesOf(*this); }

}  // namespace fb
