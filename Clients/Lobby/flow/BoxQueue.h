// Boxes that a socket event wants to show. A modal box inside a packet handler would run
// a nested message loop that delivers the same socket's next packets out of order, and
// records could vanish under the handler; so handlers queue their boxes, the main window
// is asked to post itself kMsgShowQueuedBoxes, and the boxes are shown, one at a time,
// once the event has returned. What follows a box runs after it closes and must look
// everything up again.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>

namespace flow {

class BoxQueue {
 public:
  // Shows one box and returns the button pressed.
  using Show = std::function<int(const std::string& caption, const std::string& text, uint32_t style)>;
  // Asks the main window to call ShowAll later (PostMessage).
  using Post = std::function<void()>;

  BoxQueue(Show show, Post post) : show_(std::move(show)), post_(std::move(post)) {}

  // then (may be empty) receives the button pressed.
  void Queue(std::string caption, std::string text, uint32_t style, std::function<void(int)> then = {}) {
    boxes_.push_back({std::move(caption), std::move(text), style, std::move(then)});
    if (!posted_) {
      posted_ = true;
      post_();
    }
  }

  // A step without a box (a dialog or a page to open), in its turn among the boxes.
  void QueueStep(std::function<void()> step) {
    Queue(std::string(), std::string(), 0, [step = std::move(step)](int) { step(); });
    boxes_.back().boxless = true;
  }

  // A call from inside a box's own message loop returns at once: the outer call shows
  // the rest.
  void ShowAll() {
    posted_ = false;
    if (showing_) return;
    showing_ = true;
    while (!boxes_.empty()) {
      Entry box = std::move(boxes_.front());
      boxes_.pop_front();
      const int button = box.boxless ? 0 : show_(box.caption, box.text, box.style);
      if (box.then) box.then(button);
    }
    showing_ = false;
  }

  size_t Size() const { return boxes_.size(); }
  // Forgets the boxes not shown yet (their owner is going away).
  void Clear() { boxes_.clear(); }

 private:
  struct Entry {
    std::string caption;
    std::string text;
    uint32_t style = 0;
    std::function<void(int)> then;
    bool boxless = false;
  };
  Show show_;
  Post post_;
  std::deque<Entry> boxes_;
  bool posted_ = false;
  bool showing_ = false;
};

}  // namespace flow
