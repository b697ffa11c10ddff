#include "display/tween.h"

namespace velmira {

void CTweenQueue::append(std::unique_ptr<ITween> tween) {
    if (tween) tweens_.push_back(std::move(tween));
}

bool CTweenQueue::advance(std::uint64_t now) {
    while (!done_ && !tweens_.empty()) {
        // The running tween is held here while it runs: its completion may finish or cancel
        // this queue.
        std::unique_ptr<ITween> current = std::move(tweens_.front());
        tweens_.pop_front();
        if (!current->advance(now)) {
            if (done_) {
                current->cancel();
                return true;
            }
            tweens_.push_front(std::move(current));
            return false;
        }
    }
    done_ = true;
    return true;
}

void CTweenQueue::cancel() {
    // The tweens are taken out first: nothing a tween runs can change the walk.
    std::deque<std::unique_ptr<ITween>> tweens;
    tweens.swap(tweens_);
    done_ = true;
    for (auto& tween : tweens)
        tween->cancel();
}

void CTweenQueue::finish() {
    std::deque<std::unique_ptr<ITween>> tweens;
    tweens.swap(tweens_);
    done_ = true;
    for (auto& tween : tweens)
        tween->finish();
}

}  // namespace velmira
