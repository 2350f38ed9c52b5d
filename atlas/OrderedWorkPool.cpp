#include "atlas/OrderedWorkPool.h"

#include <algorithm>
#include <utility>

// The budget's counter lives with the pool's lock and signal, which a charge
// given back from any thread must reach, even after the pool has gone.
struct MemoryCharge::Budget {
    std::mutex mutex;
    std::condition_variable changed;
    // Signals waitForResults (see OrderedWorkPool::work).
    std::condition_variable returned;
    std::uint64_t limit = 0;
    PoolLoad load;
    // The pool whose workers wait on `changed`, while it lives, and how many
    // of them wait: a change wakes them only when one of them may start the
    // queue's front. Waking them for every charge given back cost a sleep and
    // a wake on each side per packet when the workers were ahead of the
    // calling thread.
    OrderedWorkPool* pool = nullptr;
    unsigned waitingWorkers = 0;
};

MemoryCharge::MemoryCharge(std::shared_ptr<Budget> budget, std::uint64_t bytes, bool resident)
    : budget_(std::move(budget)), bytes_(bytes), resident_(resident) {}

MemoryCharge::MemoryCharge(MemoryCharge&& other) noexcept
    : budget_(std::move(other.budget_)), bytes_(std::exchange(other.bytes_, 0)), resident_(other.resident_) {}

MemoryCharge& MemoryCharge::operator=(MemoryCharge&& other) noexcept {
    if (this != &other) {
        giveBack(bytes_);
        budget_ = std::move(other.budget_);
        bytes_ = std::exchange(other.bytes_, 0);
        resident_ = other.resident_;
    }
    return *this;
}

MemoryCharge::~MemoryCharge() { giveBack(bytes_); }

void MemoryCharge::shrinkTo(std::uint64_t bytes) {
    if (bytes < bytes_) {
        giveBack(bytes_ - bytes);
    }
}

MemoryCharge MemoryCharge::split(std::uint64_t bytes) {
    if (resident_ || !budget_) {
        return {};
    }
    const std::uint64_t moved = std::min(bytes, bytes_);
    bytes_ -= moved;
    return MemoryCharge(budget_, moved, false);
}

void MemoryCharge::giveBack(std::uint64_t bytes) {
    if (!budget_ || bytes == 0) {
        return;
    }
    bool wake = false;
    {
        const std::lock_guard lock(budget_->mutex);
        if (!resident_) {
            budget_->load.inFlightBytes -= bytes;
        } else if (bytes == bytes_) {
            budget_->load.residentCharges -= 1U;
        }
        wake = budget_->pool != nullptr && budget_->pool->workerMayStart();
    }
    bytes_ -= bytes;
    if (wake) {
        budget_->changed.notify_all();
    }
}

std::jthread OrderedWorkPool::startThread(std::function<void()> body) { return std::jthread(std::move(body)); }

OrderedWorkPool::OrderedWorkPool(unsigned threads, std::uint64_t budget, const StartThread& start)
    : budget_(std::make_shared<MemoryCharge::Budget>()) {
    budget_->limit = budget;
    budget_->pool = this;
    threads_.reserve(std::max(1U, threads));
    for (unsigned i = 0; i < std::max(1U, threads); ++i) {
        try {
            threads_.push_back(start([this] { work(); }));
        } catch (...) {
            // A system short of threads or address space: the threads
            // started so far do the work. None at all ends the construction.
            if (threads_.empty()) {
                throw;
            }
            break;
        }
    }
}

OrderedWorkPool::~OrderedWorkPool() {
    std::map<std::uint64_t, Queued> dropped;
    {
        const std::lock_guard lock(budget_->mutex);
        stopping_ = true;
        dropped.swap(queue_);
        budget_->pool = nullptr; // charges given back from now on wake nobody
    }
    budget_->changed.notify_all();
    threads_.clear(); // joins
    // Outside the lock: what the dropped tasks hold may give back a charge.
    dropped.clear();
}

bool taskMayStart(const PoolLoad& load, std::uint64_t budget, unsigned maxResident, ChargeKind kind,
                  std::uint64_t cost, bool awaited) {
    if (awaited) {
        return true;
    }
    if (kind == ChargeKind::resident) {
        return cost == 0 || load.residentCharges < maxResident;
    }
    return load.inFlightBytes <= budget && cost <= budget - load.inFlightBytes;
}

void OrderedWorkPool::submit(std::uint64_t order, std::uint64_t cost, Task task) {
    enqueue(order, Queued {cost, ChargeKind::inFlight, std::move(task)});
}

void OrderedWorkPool::submitResident(std::uint64_t order, std::uint64_t cost, Task task) {
    enqueue(order, Queued {cost, ChargeKind::resident, std::move(task)});
}

template <typename Insert>
void OrderedWorkPool::queueAndWake(Insert&& insert) {
    bool wake = false;
    {
        const std::lock_guard lock(budget_->mutex);
        if (stopping_) {
            return;
        }
        insert();
        wake = workerMayStart();
    }
    if (wake) {
        budget_->changed.notify_all();
    }
}

void OrderedWorkPool::submitAll(std::vector<Submission> tasks) {
    queueAndWake([&] {
        for (Submission& submission : tasks) {
            // Tasks come in rising order as a rule: the hint makes each
            // insertion constant time then.
            queue_.emplace_hint(queue_.end(), submission.order,
                                Queued {submission.cost, ChargeKind::inFlight, std::move(submission.task)});
        }
    });
}

void OrderedWorkPool::enqueue(std::uint64_t order, Queued queued) {
    queueAndWake([&] { queue_.emplace(order, std::move(queued)); });
}

void OrderedWorkPool::awaiting(std::uint64_t order) {
    bool wake = false;
    {
        const std::lock_guard lock(budget_->mutex);
        frontier_ = std::max(frontier_, order);
        wake = workerMayStart();
    }
    if (wake) {
        budget_->changed.notify_all();
    }
}

void OrderedWorkPool::waitForResults(std::uint64_t first, std::uint64_t last,
                                     const std::function<bool(bool stalled)>& done) {
    std::unique_lock lock(budget_->mutex);
    watching_ = true;
    watchFirst_ = first;
    watchLast_ = last;
    budget_->returned.wait(lock, [&] { return stopping_ || done(stalled()); });
    watching_ = false;
}

void OrderedWorkPool::delivered(std::uint64_t order) {
    bool wake = false;
    {
        const std::lock_guard lock(budget_->mutex);
        wake = watching_ && (order == watchFirst_ || order == watchLast_);
    }
    if (wake) {
        budget_->returned.notify_all();
    }
}

bool OrderedWorkPool::workerMayStart() const {
    return budget_->waitingWorkers != 0 && !stopping_ && frontMayStart();
}

bool OrderedWorkPool::frontMayStart() const {
    if (queue_.empty()) {
        return false;
    }
    const auto& [order, front] = *queue_.begin();
    return taskMayStart(budget_->load, budget_->limit, maxResident, front.kind, front.cost, order <= frontier_);
}

void OrderedWorkPool::work() {
    for (;;) {
        Queued next;
        std::uint64_t order = 0;
        {
            std::unique_lock lock(budget_->mutex);
            ++budget_->waitingWorkers;
            budget_->changed.wait(lock, [this] { return stopping_ || frontMayStart(); });
            --budget_->waitingWorkers;
            if (stopping_) {
                return;
            }
            order = queue_.begin()->first;
            next = std::move(queue_.begin()->second);
            queue_.erase(queue_.begin());
            ++running_;
            const bool resident = next.kind == ChargeKind::resident;
            if (!resident) {
                budget_->load.inFlightBytes += next.cost;
            } else if (next.cost != 0) {
                budget_->load.residentCharges += 1U;
            }
        }
        next.task(MemoryCharge(budget_, next.cost, next.kind == ChargeKind::resident));
        next.task = nullptr; // what it captured goes before the caller hears of it
        bool wake = false;
        {
            const std::lock_guard lock(budget_->mutex);
            --running_;
            wake = watching_ && (order == watchFirst_ || order == watchLast_ || stalled());
        }
        // Only the returns that may end the caller's wait wake it: one sleep
        // and one wake for a batch of small results instead of one for each.
        if (wake) {
            budget_->returned.notify_all();
        }
    }
}
