// The X CLIPBOARD, served by a thread of its own with its own connection and an unmapped
// window, so copied data stays available after the copying call returns. That thread
// also runs every read, so it keeps serving other programs while it waits for an owner.
// Relies on the core's connections, atoms and error traps (x11_native.h).
#include "clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <variant>

#include "utf8.h"
#include "platform/x11/x11_native.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto send_idle_limit = std::chrono::seconds(5);    // a requestor that stopped reading
constexpr auto manager_timeout = std::chrono::seconds(2);    // hand-over at shutdown

using Bytes = std::shared_ptr<const std::vector<uint8_t>>;

// One target we offer, with the type its data goes out under.
struct Offer {
  Atom target;
  Atom type;
  Bytes data;
};

// What the owner of a selection sent for one target.
struct Reply {
  Atom type = None;
  int format = 0;
  std::vector<uint8_t> bytes;  // format 8
  std::vector<Atom> atoms;     // format 32
  std::vector<std::string> names;  // the atoms' names, for a TARGETS list
};

// The outcome of one read: the reply, or none because there was nothing of that type or
// because the owner did not answer in time.
struct Answer {
  std::optional<Reply> reply;
  bool timed_out = false;
};

std::vector<uint8_t> latin1_from_utf8(const std::vector<uint8_t>& utf8) {
  std::u16string units = utf8_to_utf16({reinterpret_cast<const char*>(utf8.data()), utf8.size()});
  std::vector<uint8_t> out;
  out.reserve(units.size());
  for (char16_t u : units)
    if (u < 0xDC00 || u > 0xDFFF) out.push_back(u < 0x100 ? static_cast<uint8_t>(u) : '?');
  return out;
}

struct PutRequest {
  std::vector<ClipboardFormat> formats;
  std::promise<bool> done;
};
struct ReadRequest {
  std::string target;
  Clock::time_point deadline;
  std::promise<Answer> done;
};
struct ShutdownRequest {
  std::promise<void> done;
};
using Request = std::variant<PutRequest, ReadRequest, ShutdownRequest>;

// An INCR transfer to one requestor's property.
struct Send {
  ::Window requestor;
  Atom property;
  Atom type;
  Bytes data;
  size_t offset = 0;
  Clock::time_point last_step;
};

// The read in progress.
struct Read {
  ReadRequest request;
  Atom target = None;
  bool incremental = false;
  Reply reply;
};

class ClipboardThread {
 public:
  static ClipboardThread& instance() {
    static auto* clipboard = new ClipboardThread;  // lives until the process ends
    return *clipboard;
  }

  // Hands a request to the thread, starting it first; false when no display opens. The
  // start talks to the server outside the lock: requests from other threads meanwhile
  // are queued for the thread it starts.
  bool submit(Request request) {
    std::unique_lock lock(mutex_);
    if (state_ == State::stopped) {
      state_ = State::starting;
      lock.unlock();
      const bool started = start();
      lock.lock();
      if (!started) {
        state_ = State::stopped;
        std::deque<Request> waiting;
        waiting.swap(queue_);
        lock.unlock();
        for (Request& r : waiting) refuse(r);
        return false;
      }
      state_ = State::running;
      thread_ = std::thread([this] { run(); });
    }
    queue_.push_back(std::move(request));
    wake();
    return true;
  }

  // Waits until the thread has handed its data over and ended. A later request starts a
  // new thread.
  void stop() {
    ShutdownRequest request;
    std::future<void> done = request.done.get_future();
    {
      std::lock_guard lock(mutex_);
      if (state_ == State::stopped) return;
      queue_.push_back(std::move(request));
      wake();
    }
    done.wait();
    std::lock_guard lock(mutex_);
    if (state_ == State::stopped && thread_.joinable()) thread_.join();  // unless a new run began meanwhile
  }

 private:
  void wake() {
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(wake_fd_, &one, sizeof one);
  }

  ClipboardThread() : wake_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

  // The only caller between the states stopped and running: the thread of an earlier run
  // has ended, and nothing else touches the thread's members.
  bool start() {
    if (thread_.joinable()) thread_.join();
    if (wake_fd_ < 0) return false;
    display_ = native::open_connection();
    if (!display_) return false;
    auto a = [this](const char* name) { return static_cast<Atom>(native::atom(display_, name)); };
    clipboard_ = a("CLIPBOARD");
    targets_ = a("TARGETS");
    timestamp_ = a("TIMESTAMP");
    multiple_ = a("MULTIPLE");
    atom_pair_ = a("ATOM_PAIR");
    incr_ = a("INCR");
    utf8_string_ = a("UTF8_STRING");
    text_ = a("TEXT");
    manager_ = a("CLIPBOARD_MANAGER");
    save_targets_ = a("SAVE_TARGETS");
    transfer_property_ = a("CLIPBOARD_TRANSFER");
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), -10, -10, 1, 1, 0, 0, 0);
    XSelectInput(display_, window_, PropertyChangeMask);
    // Chunks as large as one plain request may carry, so every requestor can take them.
    chunk_size_ = static_cast<size_t>(XMaxRequestSize(display_)) * 4 - 100;
    return true;
  }

  void run() {
    bool stopping = false;
    std::optional<ShutdownRequest> shutdown;
    Clock::time_point handover_deadline{};
    for (;;) {
      while (XPending(display_)) {
        XEvent event;
        XNextEvent(display_, &event);
        if (handle_event(event) && shutdown) handover_deadline = Clock::now();  // manager answered
      }
      std::deque<Request> requests;
      {
        std::lock_guard lock(mutex_);
        requests.swap(queue_);
        uint64_t count;
        [[maybe_unused]] ssize_t n = read(wake_fd_, &count, sizeof count);
      }
      for (Request& r : requests) {
        if (stopping) {
          refuse(r);
        } else if (auto* put = std::get_if<PutRequest>(&r)) {
          put->done.set_value(take_ownership(std::move(put->formats)));
        } else if (auto* reading = std::get_if<ReadRequest>(&r)) {
          reads_.push_back(std::move(*reading));
        } else {
          stopping = true;
          shutdown.emplace(std::move(std::get<ShutdownRequest>(r)));
          handover_deadline = ask_manager_to_save() ? Clock::now() + manager_timeout : Clock::now();
        }
      }
      while (!active_ && !reads_.empty()) start_next_read();
      Clock::time_point now = Clock::now();
      if (active_ && now >= active_->request.deadline) finish_read(std::nullopt, true);
      std::erase_if(sends_, [&](const Send& s) { return now - s.last_step > send_idle_limit; });
      if (stopping && now >= handover_deadline) break;

      Clock::time_point next_check = now + std::chrono::seconds(1);
      if (active_) next_check = std::min(next_check, active_->request.deadline);
      if (stopping) next_check = std::min(next_check, handover_deadline);
      XFlush(display_);
      if (XPending(display_)) continue;
      pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {wake_fd_, POLLIN, 0}};
      auto ms = std::chrono::ceil<std::chrono::milliseconds>(next_check - Clock::now()).count();
      poll(fds, 2, static_cast<int>(std::clamp<long long>(ms, 0, 1000)));
    }
    if (active_) finish_read(std::nullopt);
    for (ReadRequest& r : reads_) r.done.set_value({});
    reads_.clear();
    sends_.clear();
    offers_.clear();
    owned_ = false;
    XDestroyWindow(display_, window_);
    native::close_connection(display_);
    display_ = nullptr;
    std::deque<Request> late;
    {
      std::lock_guard lock(mutex_);
      state_ = State::stopped;
      late.swap(queue_);
    }
    for (Request& r : late) refuse(r);
    shutdown->done.set_value();
  }

  static void refuse(Request& request) {
    if (auto* put = std::get_if<PutRequest>(&request)) put->done.set_value(false);
    else if (auto* reading = std::get_if<ReadRequest>(&request)) reading->done.set_value({});
    else std::get<ShutdownRequest>(request).done.set_value();
  }

  // --- owning -------------------------------------------------------------------------

  // A server time for our claim: the time stamp of a zero-length append to our window.
  Time server_time() {
    XChangeProperty(display_, window_, timestamp_, XA_INTEGER, 32, PropModeAppend, nullptr, 0);
    XEvent event;
    struct Match {
      ::Window window;
      Atom property;
    } match{window_, timestamp_};
    XIfEvent(
        display_, &event,
        [](Display*, XEvent* e, XPointer p) -> Bool {
          auto* m = reinterpret_cast<Match*>(p);
          return e->type == PropertyNotify && e->xproperty.window == m->window && e->xproperty.atom == m->property;
        },
        reinterpret_cast<XPointer>(&match));
    return event.xproperty.time;
  }

  bool take_ownership(std::vector<ClipboardFormat> formats) {
    offers_.clear();
    for (ClipboardFormat& f : formats) {
      Atom target = native::atom(display_, f.target.c_str());
      auto data = std::make_shared<const std::vector<uint8_t>>(std::move(f.data));
      offers_.push_back({target, target, data});
      if (target == utf8_string_) {
        offers_.push_back({XA_STRING, XA_STRING, std::make_shared<const std::vector<uint8_t>>(latin1_from_utf8(*data))});
        offers_.push_back({text_, utf8_string_, data});
      }
    }
    owner_time_ = server_time();
    XSetSelectionOwner(display_, clipboard_, window_, owner_time_);
    owned_ = XGetSelectionOwner(display_, clipboard_) == window_;
    if (!owned_) offers_.clear();
    return owned_;
  }

  const Offer* offer_for(Atom target) const {
    for (const Offer& o : offers_)
      if (o.target == target) return &o;
    return nullptr;
  }

  std::vector<Atom> offered_targets() const {
    std::vector<Atom> list{targets_, timestamp_, multiple_};
    for (const Offer& o : offers_) list.push_back(o.target);
    return list;
  }

  // --- serving ------------------------------------------------------------------------

  // True when the event was the clipboard manager's answer to our hand-over.
  bool handle_event(XEvent& event) {
    switch (event.type) {
      case SelectionRequest:
        serve(event.xselectionrequest);
        break;
      case SelectionClear:
        // A stale clear from before our latest claim must not drop the new data.
        if (event.xselectionclear.selection == clipboard_ &&
            XGetSelectionOwner(display_, clipboard_) != window_) {
          owned_ = false;
          offers_.clear();
        }
        break;
      case SelectionNotify:
        if (event.xselection.selection == manager_) return true;
        if (active_ && event.xselection.selection == clipboard_ && event.xselection.target == active_->target)
          answer_arrived(event.xselection);
        break;
      case PropertyNotify:
        if (event.xproperty.window == window_) {
          if (active_ && active_->incremental && event.xproperty.atom == transfer_property_ &&
              event.xproperty.state == PropertyNewValue)
            chunk_arrived();
        } else if (event.xproperty.state == PropertyDelete) {
          send_next_chunk(event.xproperty.window, event.xproperty.atom);
        }
        break;
      default:
        break;
    }
    return false;
  }

  void serve(const XSelectionRequestEvent& request) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    // Clients from before ICCCM 2 name no property: the target stands in for it.
    Atom property = request.property == None ? request.target : request.property;
    native::ErrorTrap trap(display_);  // the requestor may be gone already
    bool ours = owned_ && request.selection == clipboard_ &&
                (request.time == CurrentTime || request.time >= owner_time_);
    reply.xselection.property = ours && convert(request.requestor, request.target, property) ? property : None;
    XSendEvent(display_, request.requestor, False, NoEventMask, &reply);
    trap.error_code();
  }

  bool convert(::Window requestor, Atom target, Atom property) {
    if (target == targets_) {
      std::vector<Atom> list = offered_targets();
      XChangeProperty(display_, requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(list.data()), static_cast<int>(list.size()));
      return true;
    }
    if (target == timestamp_) {
      long time = static_cast<long>(owner_time_);
      XChangeProperty(display_, requestor, property, XA_INTEGER, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(&time), 1);
      return true;
    }
    if (target == multiple_) return convert_multiple(requestor, property);
    const Offer* offer = offer_for(target);
    if (!offer) return false;
    const std::vector<uint8_t>& data = *offer->data;
    if (data.size() <= chunk_size_) {
      XChangeProperty(display_, requestor, property, offer->type, 8, PropModeReplace, data.data(),
                      static_cast<int>(data.size()));
      return true;
    }
    // Too large for one request: INCR, one chunk each time the requestor deletes the
    // property.
    std::erase_if(sends_, [&](const Send& s) { return s.requestor == requestor && s.property == property; });
    XSelectInput(display_, requestor, PropertyChangeMask);
    long size = static_cast<long>(std::min<size_t>(data.size(), LONG_MAX));
    XChangeProperty(display_, requestor, property, incr_, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&size), 1);
    sends_.push_back({requestor, property, offer->type, offer->data, 0, Clock::now()});
    return true;
  }

  // MULTIPLE: the property lists (target, property) pairs; each one failing is answered
  // by setting its property half to None.
  bool convert_multiple(::Window requestor, Atom property) {
    std::optional<Reply> pairs = read_property(requestor, property, false);
    if (!pairs || pairs->format != 32 || pairs->atoms.size() % 2) return false;
    for (size_t i = 0; i + 1 < pairs->atoms.size(); i += 2)
      if (pairs->atoms[i] == multiple_ || !convert(requestor, pairs->atoms[i], pairs->atoms[i + 1]))
        pairs->atoms[i + 1] = None;
    XChangeProperty(display_, requestor, property, atom_pair_, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(pairs->atoms.data()), static_cast<int>(pairs->atoms.size()));
    return true;
  }

  void send_next_chunk(::Window requestor, Atom property) {
    auto it = std::find_if(sends_.begin(), sends_.end(),
                           [&](const Send& s) { return s.requestor == requestor && s.property == property; });
    if (it == sends_.end()) return;
    native::ErrorTrap trap(display_);
    const std::vector<uint8_t>& data = *it->data;
    size_t n = std::min(chunk_size_, data.size() - it->offset);
    // The last call writes zero bytes, which ends the transfer.
    XChangeProperty(display_, requestor, property, it->type, 8, PropModeReplace, data.data() + it->offset,
                    static_cast<int>(n));
    it->offset += n;
    it->last_step = Clock::now();
    if (n == 0) {
      sends_.erase(it);
      bool more = std::any_of(sends_.begin(), sends_.end(), [&](const Send& s) { return s.requestor == requestor; });
      if (!more) XSelectInput(display_, requestor, NoEventMask);
    }
    trap.error_code();
  }

  // The clipboard manager copies our targets when we leave; true when one runs and was
  // asked.
  bool ask_manager_to_save() {
    if (!owned_ || offers_.empty() || XGetSelectionOwner(display_, manager_) == None) return false;
    std::vector<Atom> list;
    for (const Offer& o : offers_) list.push_back(o.target);
    XChangeProperty(display_, window_, save_targets_, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(list.data()), static_cast<int>(list.size()));
    XConvertSelection(display_, manager_, save_targets_, save_targets_, window_, owner_time_);
    return true;
  }

  // --- reading ------------------------------------------------------------------------

  void start_next_read() {
    active_.emplace(Read{std::move(reads_.front())});
    reads_.pop_front();
    Read& r = *active_;
    if (Clock::now() >= r.request.deadline) return finish_read(std::nullopt, true);
    r.target = native::atom(display_, r.request.target.c_str());
    ::Window owner = XGetSelectionOwner(display_, clipboard_);
    if (owner == None) return finish_read(std::nullopt);
    if (owner == window_ && owned_) return finish_read(local_reply(r.target));
    XDeleteProperty(display_, window_, transfer_property_);
    XConvertSelection(display_, clipboard_, r.target, transfer_property_, window_, CurrentTime);
  }

  std::optional<Reply> local_reply(Atom target) const {
    Reply reply;
    if (target == targets_) {
      reply.type = XA_ATOM;
      reply.format = 32;
      reply.atoms = offered_targets();
      return reply;
    }
    const Offer* offer = offer_for(target);
    if (!offer) return std::nullopt;
    reply.type = offer->type;
    reply.format = 8;
    reply.bytes = *offer->data;
    return reply;
  }

  void answer_arrived(const XSelectionEvent& event) {
    if (event.property == None) return finish_read(std::nullopt);
    std::optional<Reply> reply = read_property(window_, event.property, true);
    if (!reply) return finish_read(std::nullopt);
    if (reply->type != incr_) return finish_read(std::move(reply));
    // The owner sends chunks after each deletion, the first one after the read above.
    active_->incremental = true;
  }

  void chunk_arrived() {
    std::optional<Reply> chunk = read_property(window_, transfer_property_, true);
    if (!chunk) return finish_read(std::nullopt);
    Reply& whole = active_->reply;
    if (chunk->bytes.empty() && chunk->atoms.empty()) return finish_read(std::move(whole));
    // An owner that sends without end must not grow our memory without end.
    if (whole.bytes.size() + chunk->bytes.size() + sizeof(Atom) * (whole.atoms.size() + chunk->atoms.size()) >
        clipboard_max_transfer_bytes)
      return finish_read(std::nullopt);
    whole.type = chunk->type;
    whole.format = chunk->format;
    whole.bytes.insert(whole.bytes.end(), chunk->bytes.begin(), chunk->bytes.end());
    whole.atoms.insert(whole.atoms.end(), chunk->atoms.begin(), chunk->atoms.end());
  }

  // Only data of the type asked for counts: some owners answer every target with
  // whatever they hold. A TARGETS list goes out with the names of its atoms.
  void finish_read(std::optional<Reply> reply, bool timed_out = false) {
    const Atom target = active_->target;
    if (reply && target == targets_) {
      if (reply->format == 32 && !name_atoms(*reply)) reply.reset();
    } else if (reply && reply->type != target) {
      reply.reset();
    }
    active_->request.done.set_value({std::move(reply), timed_out});
    active_.reset();
  }

  bool name_atoms(Reply& reply) {
    if (reply.atoms.empty()) return true;
    std::vector<char*> names(reply.atoms.size(), nullptr);
    native::ErrorTrap trap(display_);  // a list may hold atoms that do not exist
    Status ok = XGetAtomNames(display_, reply.atoms.data(), static_cast<int>(reply.atoms.size()), names.data());
    bool named = trap.error_code() == 0 && ok;
    for (char* name : names) {
      if (named && name) reply.names.emplace_back(name);
      if (name) XFree(name);
    }
    return named;
  }

  std::optional<Reply> read_property(::Window window, Atom property, bool remove) {
    native::ErrorTrap trap(display_);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    int status = XGetWindowProperty(display_, window, property, 0, LONG_MAX / 4, remove ? True : False,
                                    AnyPropertyType, &type, &format, &count, &after, &data);
    if (status != Success || type == None) {
      if (data) XFree(data);
      return std::nullopt;
    }
    Reply reply;
    reply.type = type;
    reply.format = format;
    if (format == 32) {
      // Xlib hands 32-bit items back as longs.
      const auto* items = reinterpret_cast<const unsigned long*>(data);
      reply.atoms.assign(items, items + count);
    } else {
      size_t bytes = count * static_cast<size_t>(format / 8);
      reply.bytes.assign(data, data + bytes);
    }
    XFree(data);
    return reply;
  }

  enum class State { stopped, starting, running };
  std::mutex mutex_;  // guards queue_, state_ and thread_ (but for the starting caller's)
  std::deque<Request> queue_;
  State state_ = State::stopped;
  std::thread thread_;
  const int wake_fd_;

  // Owned by the clipboard thread while it runs.
  Display* display_ = nullptr;
  ::Window window_ = 0;
  Atom clipboard_ = None, targets_ = None, timestamp_ = None, multiple_ = None, atom_pair_ = None,
       incr_ = None, utf8_string_ = None, text_ = None, manager_ = None, save_targets_ = None,
       transfer_property_ = None;
  size_t chunk_size_ = 0;
  bool owned_ = false;
  Time owner_time_ = CurrentTime;
  std::vector<Offer> offers_;
  std::vector<Send> sends_;
  std::deque<ReadRequest> reads_;
  std::optional<Read> active_;
};

// The caller waits no longer than the deadline either, even while the thread is still
// starting or busy with an earlier read.
Answer read_target(std::string_view target, ClipboardDeadline deadline) {
  ReadRequest request{std::string(target), deadline, {}};
  auto answer = request.done.get_future();
  if (!ClipboardThread::instance().submit(std::move(request))) return {};
  if (answer.wait_until(deadline) != std::future_status::ready) return {std::nullopt, true};
  return answer.get();
}

std::optional<std::vector<uint8_t>> bytes_of(Answer answer) {
  if (!answer.reply || answer.reply->format != 8) return std::nullopt;
  return std::move(answer.reply->bytes);
}

}  // namespace

bool clipboard_put(std::vector<ClipboardFormat> formats) {
  PutRequest request{std::move(formats), {}};
  auto done = request.done.get_future();
  if (!ClipboardThread::instance().submit(std::move(request))) return false;
  return done.get();
}

bool clipboard_put_text(std::string_view utf8) {
  return clipboard_put({{"UTF8_STRING", std::vector<uint8_t>(utf8.begin(), utf8.end())}});
}

ClipboardDeadline clipboard_read_deadline() { return Clock::now() + clipboard_read_time_limit; }

std::optional<std::vector<uint8_t>> clipboard_take(std::string_view target, ClipboardDeadline deadline) {
  return bytes_of(read_target(target, deadline));
}

std::optional<std::string> clipboard_take_text(ClipboardDeadline deadline) {
  Answer utf8 = read_target("UTF8_STRING", deadline);
  if (auto text = bytes_of(utf8)) return std::string(text->begin(), text->end());
  if (utf8.timed_out) return std::nullopt;  // an owner that does not answer is not asked twice
  if (auto latin1 = bytes_of(read_target("STRING", deadline)))
    return latin1_to_utf8({reinterpret_cast<const char*>(latin1->data()), latin1->size()});
  return std::nullopt;
}

std::optional<std::u16string> clipboard_take_text_utf16(ClipboardDeadline deadline) {
  std::optional<std::string> text = clipboard_take_text(deadline);
  if (!text) return std::nullopt;
  return utf8_to_utf16(*text);
}

std::optional<std::vector<std::string>> clipboard_targets(ClipboardDeadline deadline) {
  Answer list = read_target("TARGETS", deadline);
  if (!list.reply) return std::nullopt;
  return std::move(list.reply->names);
}

bool clipboard_offers(std::string_view target, ClipboardDeadline deadline) {
  std::optional<std::vector<std::string>> targets = clipboard_targets(deadline);
  return targets && std::find(targets->begin(), targets->end(), target) != targets->end();
}

void clipboard_shutdown() { ClipboardThread::instance().stop(); }

}  // namespace platform
