/*
 * Keeps read-ahead work in the depth-first walk's order, using a stack of directories whose
 * subdirectories are not all dispatched and a circular list, headed by the sentinel live_, of
 * nodes handed out but not yet taken. The stack is sorted so the directory the walk needs soonest
 * is at the back. Next dispatches that directory's next child while the ready count and bytes stay
 * under budget. Dispatch fills the parent's slot, links the child into the live list and drops the
 * parent from the stack once every slot is filled.
 */
#include "scan/read_ahead_queue.h"

#include <algorithm>
#include <iterator>

namespace tolvane::read_ahead {
namespace {

// True when the walk reaches `a`'s remaining subdirectories before `b`'s:
// post-order, since a node's unread children come before those of any
// ancestor and, between unrelated nodes, the walk's order decides.
bool WalkedBefore(const Node* a, const Node* b) {
    const Node* x = a;
    const Node* y = b;
    // Lifting the deeper node first means that if `a` lies below `b`, `a`'s children come before
    // `b`'s remaining ones.
    while (x->depth > y->depth) {
        if (x->parent == y) return true;
        x = x->Parent();
    }
    while (y->depth > x->depth) {
        if (y->parent == x) return false;
        y = y->Parent();
    }
    if (x == y) return false;
    // At equal depth and distinct, both climb to siblings, and the lower index is listed, so
    // walked, first.
    while (x->parent != y->parent) {
        x = x->Parent();
        y = y->Parent();
    }
    return x->index < y->index;
}

}  // namespace

WorkQueue::WorkQueue(std::size_t maxReady, std::size_t maxReadyBytes)
    : maxReady_(maxReady), maxReadyBytes_(maxReadyBytes) {
    // An empty live list is the sentinel pointing at itself.
    live_.nextLive = live_.prevLive = &live_;
}

Node* WorkQueue::Dispatch(Node& parent, std::size_t i, Node* c) {
    c->parent = &parent;
    parent.refs.fetch_add(1, std::memory_order_relaxed);
    c->index = i;
    c->depth = parent.depth + 1;
    parent.children[i] = c;
    // The walk may dispatch a later slot first, so every slot already filled is skipped.
    while (parent.nextDispatch < parent.Subdirs() && parent.children[parent.nextDispatch]) {
        ++parent.nextDispatch;
    }
    if (parent.nextDispatch == parent.Subdirs()) Remove(&parent);
    Adopt(c);
    return c;
}

void WorkQueue::Adopt(Node* c) {
    c->nextLive = live_.nextLive;
    c->prevLive = &live_;
    live_.nextLive->prevLive = c;
    live_.nextLive = c;
}

Node* WorkQueue::Next(Node* spare) {
    if (readyCount_ >= maxReady_ || readyBytes_ >= maxReadyBytes_) return nullptr;
    while (!stack_.empty()) {
        Node* p = stack_.back();
        if (p->nextDispatch >= p->Subdirs()) {
            p->onStack = false;
            stack_.pop_back();
            continue;
        }
        return Dispatch(*p, p->nextDispatch, spare);
    }
    return nullptr;
}

void WorkQueue::Push(Node& node) noexcept {
    auto pos = stack_.end();
    while (pos != stack_.begin() && WalkedBefore(*std::prev(pos), &node)) --pos;
    stack_.insert(pos, &node);
    node.onStack = true;
}

void WorkQueue::Remove(Node* n) {
    if (!n->onStack) return;
    auto it = std::find(stack_.rbegin(), stack_.rend(), n);
    if (it != stack_.rend()) stack_.erase(std::next(it).base());
    n->onStack = false;
}

void WorkQueue::CountReady(Node& node) {
    node.counted = true;
    ++readyCount_;
    readyBytes_ += node.bytes;
}

bool WorkQueue::UncountReady(Node& node) {
    if (!node.counted) return false;
    node.counted = false;
    --readyCount_;
    readyBytes_ -= node.bytes;
    // Freed budget only helps a reader when some directory still waits on the stack.
    return !stack_.empty();
}

void WorkQueue::Unlink(Node* n) {
    n->prevLive->nextLive = n->nextLive;
    n->nextLive->prevLive = n->prevLive;
    n->prevLive = n->nextLive = nullptr;
}

}  // namespace tolvane::read_ahead
