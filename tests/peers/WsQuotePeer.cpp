#include "tests/peers/WsQuotePeer.h"

#include <rapidjson/document.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>
#include <websocketpp/config/asio.hpp>
#include <websocketpp/server.hpp>

namespace orv::test {
namespace {
// The library's TLS server with a short socket shutdown: a test peer does not wait five seconds
// for a client's TLS farewell before it reports the connection closed.
struct PeerConfig : websocketpp::config::asio_tls {
  // Names the derived config as its own type, so library templates that read config::type use
  // PeerConfig rather than the base.
  typedef PeerConfig type;
  struct transport_config : websocketpp::config::asio_tls::transport_config {
    // Milliseconds the transport waits for the TLS shutdown exchange. The override reaches the
    // transport only because transport_type below is rebuilt from this struct.
    static const long timeout_socket_shutdown = 500;
  };
  typedef websocketpp::transport::asio::endpoint<transport_config> transport_type;
};
using WsServer = websocketpp::server<PeerConfig>;
using Hdl = websocketpp::connection_hdl;
// Upper bound on how long Stop() waits for clients to finish their close handshakes before it
// stops the server regardless.
constexpr auto kCloseWait = std::chrono::milliseconds(1000);
}  // namespace

// Everything the test thread and the server thread share. The handler lambdas capture a reference
// to it, and the unique_ptr keeps its address fixed for as long as the peer lives.
struct WsQuotePeer::State {
  PemIdentity identity;
  WsServer server;
  std::thread thread;
  // Guards every field that handlers or setters write: open, frames, closes, requestHeaders,
  // connections, script and hook. It is mutable so that const readers can lock it.
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  // Connections that are open right now. Handles are weak pointers with no ordering of their own,
  // so owner_less orders them by owner. Entries are removed on close or failure.
  std::map<Hdl, bool, std::owner_less<Hdl>> open;
  std::vector<Frame> frames;
  std::vector<Close> closes;
  // One map per opened connection, in opening order. Only the authorization header is ever stored,
  // under a lowercase key.
  std::vector<std::map<std::string, std::string>> requestHeaders;
  // Counts every connection ever opened, unlike open.size(), which drops as connections close.
  int connections = 0;
  int port = 0;
  bool running = false;
  Script script;
  std::function<void(const std::string&)> hook;

  // Wakes Stop() and WaitFor(). Callers hold the mutex when they call it.
  void Note() { changed.notify_all(); }
  // Snapshots the open handles under the lock, so the caller can send or close on them without
  // holding the mutex that the handlers take.
  std::vector<Hdl> OpenHandles() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<Hdl> handles;
    for (const auto& entry : open) handles.push_back(entry.first);
    return handles;
  }
};

// Delegates with a freshly issued server certificate from the CA.
WsQuotePeer::WsQuotePeer(const TestCa& ca) : WsQuotePeer(ca.IssueServerCertificate()) {}

WsQuotePeer::WsQuotePeer(const PemIdentity& identity) : state_(std::make_unique<State>()) {
  state_->identity = identity;
}

WsQuotePeer::~WsQuotePeer() { Stop(); }

bool WsQuotePeer::Start(int port) {
  State& s = *state_;
  // Refuses a second start, and an identity without a certificate, because the TLS handler would
  // have nothing to present. Both cases return false without touching the server.
  if (s.running || s.identity.certificatePem.empty()) return false;
  try {
    s.server.clear_access_channels(websocketpp::log::alevel::all);
    s.server.clear_error_channels(websocketpp::log::elevel::all);
    s.server.init_asio();
    s.server.set_reuse_addr(true);
    // Builds a new TLS context for each incoming connection from the stored PEM texts. The
    // certificate text may hold a chain.
    s.server.set_tls_init_handler([&s](Hdl) {
      auto context = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_server);
      context->use_certificate_chain(
          asio::buffer(s.identity.certificatePem.data(), s.identity.certificatePem.size()));
      context->use_private_key(
          asio::buffer(s.identity.privateKeyPem.data(), s.identity.privateKeyPem.size()),
          asio::ssl::context::pem);
      return context;
    });
    // Runs on the server thread once a handshake completes. Header lookup happens before the mutex
    // is taken.
    s.server.set_open_handler([&s](Hdl hdl) {
      std::map<std::string, std::string> headers;
      websocketpp::lib::error_code ec;
      if (WsServer::connection_ptr con = s.server.get_con_from_hdl(hdl, ec)) {
        // The TLS farewell is not waited for long: the close frames have crossed by then.
        con->set_close_handshake_timeout(500);
        // Both spellings are looked up. A non-empty value from either is stored under the
        // lowercase key, and the later one wins if both are present.
        for (const char* name : {"authorization", "Authorization"}) {
          const std::string value = con->get_request_header(name);
          if (!value.empty()) headers["authorization"] = value;
        }
      }
      std::lock_guard<std::mutex> lock(s.mutex);
      s.open[hdl] = true;
      ++s.connections;
      s.requestHeaders.push_back(headers);
      s.Note();
    });
    // When the connection can no longer be looked up, the recorded Close keeps its defaults: code
    // 0 and an empty reason.
    s.server.set_close_handler([&s](Hdl hdl) {
      Close close;
      websocketpp::lib::error_code ec;
      if (WsServer::connection_ptr con = s.server.get_con_from_hdl(hdl, ec)) {
        close.code = con->get_remote_close_code();
        close.reason = con->get_remote_close_reason();
      }
      std::lock_guard<std::mutex> lock(s.mutex);
      s.open.erase(hdl);
      s.closes.push_back(close);
      s.Note();
    });
    // A failed handshake never ran the open handler, so it is neither counted nor recorded as a
    // Close. The erase only wakes waiters.
    s.server.set_fail_handler([&s](Hdl hdl) {
      std::lock_guard<std::mutex> lock(s.mutex);
      s.open.erase(hdl);
      s.Note();
    });
    // Records the frame, then copies script and hook under the lock and runs them after releasing
    // it. This lets them call back into the peer or take their own locks without deadlocking.
    s.server.set_message_handler([&s](Hdl hdl, WsServer::message_ptr msg) {
      const std::string text = msg->get_payload();
      Script script;
      std::function<void(const std::string&)> hook;
      {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.frames.push_back({text, Clock::now()});
        script = s.script;
        hook = s.hook;
        s.Note();
      }
      if (script) {
        // Each answer goes back only to the sending connection, in list order. A failed send is
        // dropped silently.
        for (const std::string& answer : script(text)) {
          websocketpp::lib::error_code ec;
          s.server.send(hdl, answer, websocketpp::frame::opcode::text, ec);
        }
      }
      // The hook runs after every answer was queued.
      if (hook) hook(text);
    });
    asio::error_code ec;
    // Binds the loopback address only. Port 0 lets the system choose, and the chosen port is read
    // back below.
    const asio::ip::tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1", ec),
                                           static_cast<unsigned short>(port));
    s.server.listen(endpoint);
    s.server.start_accept();
    s.port = s.server.get_local_endpoint(ec).port();
    if (ec) return false;
  } catch (const std::exception&) {
    return false;
  }
  s.running = true;
  // run() blocks until stop(). An exception from it ends the thread quietly, and tests see it only
  // as missing traffic.
  s.thread = std::thread([&s] {
    try {
      s.server.run();
    } catch (const std::exception&) {
    }
  });
  return true;
}

void WsQuotePeer::Stop() {
  State& s = *state_;
  if (!s.running) return;
  // Cleared first, so Push and CloseAll become no-ops while shutdown proceeds.
  s.running = false;
  // Stops listening and sends a going-away close to each client from the server thread. The close
  // handler then empties open.
  s.server.get_io_service().post([&s] {
    websocketpp::lib::error_code ec;
    s.server.stop_listening(ec);
    for (const Hdl& hdl : s.OpenHandles())
      s.server.close(hdl, websocketpp::close::status::going_away, "peer stops", ec);
  });
  {
    std::unique_lock<std::mutex> lock(s.mutex);
    // Waits at most kCloseWait for every close handshake to finish. Clients that never answer are
    // cut off by stop() below.
    s.changed.wait_for(lock, kCloseWait, [&s] { return s.open.empty(); });
  }
  // Ends the io loop so that run() returns and the thread can be joined.
  s.server.stop();
  if (s.thread.joinable()) s.thread.join();
}

// Zero until Start succeeds, and still the last port after Stop.
int WsQuotePeer::Port() const { return state_->port; }

std::string WsQuotePeer::Host() const { return "127.0.0.1:" + std::to_string(Port()); }

std::string WsQuotePeer::Url(const std::string& path) const { return "wss://" + Host() + path; }

// Replaces any earlier script. The next received frame uses the new one.
void WsQuotePeer::OnFrame(Script script) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->script = std::move(script);
}

void WsQuotePeer::OnEveryFrame(std::function<void(const std::string&)> hook) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->hook = std::move(hook);
}

// Returns the number of connections open at the call, not confirmed deliveries. For example, two
// open clients give 2 even if one closes before the posted send runs.
int WsQuotePeer::Push(const std::string& text) {
  State& s = *state_;
  if (!s.running) return 0;
  const std::vector<Hdl> handles = s.OpenHandles();
  // Handles and text are copied into the posted task because it runs later, on the server thread.
  s.server.get_io_service().post([&s, handles, text] {
    for (const Hdl& hdl : handles) {
      websocketpp::lib::error_code ec;
      s.server.send(hdl, text, websocketpp::frame::opcode::text, ec);
    }
  });
  return static_cast<int>(handles.size());
}

// The int code is passed through as the close status, so tests may choose any code.
void WsQuotePeer::CloseAll(int code, const std::string& reason) {
  State& s = *state_;
  if (!s.running) return;
  s.server.get_io_service().post([&s, code, reason] {
    for (const Hdl& hdl : s.OpenHandles()) {
      websocketpp::lib::error_code ec;
      s.server.close(hdl, static_cast<websocketpp::close::status::value>(code), reason, ec);
    }
  });
}

// Returns a copy, so the caller can iterate while the server keeps appending.
std::vector<WsQuotePeer::Frame> WsQuotePeer::Frames() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->frames;
}

std::vector<WsQuotePeer::Close> WsQuotePeer::Closes() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->closes;
}

// Returns one entry per opened connection, in order, with an empty string where the header is
// absent. For example, two connections where only the second sent authorization give {"", "Bearer
// x"}. Any other name gives all empty strings.
std::vector<std::string> WsQuotePeer::RequestHeaders(const std::string& name) const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  std::vector<std::string> values;
  for (const auto& headers : state_->requestHeaders) {
    const auto found = headers.find(name);
    values.push_back(found == headers.end() ? std::string() : found->second);
  }
  return values;
}

int WsQuotePeer::OpenConnections() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return static_cast<int>(state_->open.size());
}

int WsQuotePeer::ConnectionCount() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->connections;
}

bool WsQuotePeer::WaitFor(const std::function<bool()>& done,
                          std::chrono::milliseconds bound) const {
  // The deadline is fixed up front, so repeated wakeups don't extend the total wait.
  const auto end = Clock::now() + bound;
  std::unique_lock<std::mutex> lock(state_->mutex);
  while (true) {
    // done() is called with the mutex released, because predicates such as Frames() lock the same
    // non-recursive mutex.
    lock.unlock();
    const bool ok = done();
    lock.lock();
    if (ok) return true;
    // Checked only after done() fails, so a condition that turns true at the deadline still
    // returns true.
    if (Clock::now() >= end) return false;
    // Short waits: done() may look at things the peer does not signal.
    state_->changed.wait_for(lock, std::chrono::milliseconds(20));
  }
}

bool WsQuotePeer::WaitForFrames(size_t count, std::chrono::milliseconds bound) const {
  // For example, WaitForFrames(3, 2s) returns true once three or more frames arrived in total,
  // counting frames from every connection.
  return WaitFor([this, count] { return Frames().size() >= count; }, bound);
}

// --- DbQuoteStreamPeer ---

struct DbQuoteStreamPeer::Codes {
  // Guards subscribed, which the server thread edits from the frame hook while tests read it.
  mutable std::mutex mutex;
  std::set<std::string> subscribed;
};

DbQuoteStreamPeer::DbQuoteStreamPeer(const TestCa& ca)
    : socket_(ca), codes_(std::make_shared<Codes>()) {
  // The hook holds its own shared_ptr copy. codes_ is destroyed before socket_, whose destructor
  // stops the server, so a frame handled in that window still finds the set alive.
  std::shared_ptr<Codes> codes = codes_;
  socket_.OnEveryFrame([codes](const std::string& frame) {
    rapidjson::Document doc;
    doc.Parse(frame.c_str());
    // Silently ignores any frame that is not an object with object-valued header and body.
    if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("header") ||
        !doc.HasMember("body") || !doc["header"].IsObject() || !doc["body"].IsObject())
      return;
    const auto& header = doc["header"];
    const auto& body = doc["body"];
    if (!header.HasMember("tr_type") || !header["tr_type"].IsString() ||
        !body.HasMember("tr_key") || !body["tr_key"].IsString())
      return;
    const std::string type = header["tr_type"].GetString();
    std::string key = body["tr_key"].GetString();
    // Only keys starting with "J " count, and the prefix is stripped. So "J 005930" registers
    // "005930", while a bare "005930" is ignored.
    if (key.rfind("J ", 0) != 0) return;
    key = key.substr(2);
    std::lock_guard<std::mutex> lock(codes->mutex);
    // Type "1" adds a code and "2" removes it. Repeats are no-ops, and any other type leaves the
    // set unchanged.
    if (type == "1") codes->subscribed.insert(key);
    if (type == "2") codes->subscribed.erase(key);
  });
}

std::set<std::string> DbQuoteStreamPeer::Subscribed() const {
  std::lock_guard<std::mutex> lock(codes_->mutex);
  return codes_->subscribed;
}

int DbQuoteStreamPeer::PushQuote(const std::string& code, double price, double accVolume,
                                 double changeRate) {
  // A code that is not subscribed returns 0 without sending anything.
  if (Subscribed().count(code) == 0) return 0;
  return socket_.Push(PriceMessage(code, price, accVolume, changeRate));
}

std::string DbQuoteStreamPeer::PriceMessage(const std::string& code, double price, double accVolume,
                                            double changeRate) {
  char text[512];
  // The code fills both the header key, with its "J " prefix, and the body. Price and volume are
  // rounded to whole numbers and the rate to two decimals: price 71500.4 and rate 1.234 give 71500
  // and 1.23.
  std::snprintf(text, sizeof text,
                "{\"header\":{\"rsp_cd\":0,\"rsp_msg\":\"정상처리\",\"tr_cd\":\"S00\",\"tr_key\":"
                "\"J %s\"},\"body\":{\"ShrnIscd\":\"%s\",\"BsopDate\":\"20250106\","
                "\"StckCntghour\":\"090000\",\"StckPrpr\":%.0f,\"CntgVol\":1,\"AcmlVol\":%.0f,"
                "\"PrdyCtrt\":%.2f}}",
                code.c_str(), code.c_str(), price, accVolume, changeRate);
  return text;
}

// State the frame script shares with the test thread, all behind one mutex: the condition list,
// the match codes per seq, the started searches and the registered codes.
struct KiwoomQuoteStreamPeer::Conditions {
  mutable std::mutex mutex;
  std::vector<std::pair<int, std::string>> list;
  std::map<int, std::vector<std::string>> matches;
  std::set<int> started;
  std::set<std::string> registered;
};

namespace {
// Returns the named string member of an object. It returns empty when obj isn't an object or the
// member is missing or not a string. The explicit length keeps embedded NUL bytes.
std::string JsonText(const rapidjson::Value& obj, const char* name) {
  if (!obj.IsObject() || !obj.HasMember(name) || !obj[name].IsString()) return std::string();
  return std::string(obj[name].GetString(), obj[name].GetStringLength());
}
}  // namespace

KiwoomQuoteStreamPeer::KiwoomQuoteStreamPeer(const TestCa& ca)
    : socket_(ca), conditions_(std::make_shared<Conditions>()) {
  // Captured by value for the same lifetime reason as in the other stream peer: conditions_ is
  // destroyed before socket_.
  std::shared_ptr<Conditions> state = conditions_;
  socket_.OnFrame([state](const std::string& frame) -> std::vector<std::string> {
    rapidjson::Document doc;
    doc.Parse(frame.c_str());
    if (doc.HasParseError() || !doc.IsObject()) return {};
    const std::string trnm = JsonText(doc, "trnm");
    const std::string seqText = JsonText(doc, "seq");
    // A missing seq becomes -1, which the CNSRREQ and CNSRCLR branches reject. Non-numeric text
    // parses as 0.
    const int seq = seqText.empty() ? -1 : std::atoi(seqText.c_str());
    // Held for the rest of the script, which runs on the server thread and reads or edits every
    // field.
    std::lock_guard<std::mutex> lock(state->mutex);
    // Every login is accepted, whatever it contains.
    if (trnm == "LOGIN") return {"{\"trnm\":\"LOGIN\",\"return_code\":0,\"return_msg\":\"\"}"};
    if (trnm == "REG") {
      // Collects every string in each data entry's item array. Codes are only ever added, and a
      // REG always answers success.
      if (doc.HasMember("data") && doc["data"].IsArray())
        for (const auto& entry : doc["data"].GetArray())
          if (entry.IsObject() && entry.HasMember("item") && entry["item"].IsArray())
            for (const auto& item : entry["item"].GetArray())
              if (item.IsString()) state->registered.insert(item.GetString());
      return {"{\"trnm\":\"REG\",\"return_code\":0,\"return_msg\":\"\"}"};
    }
    if (trnm == "CNSRLST") {
      std::string data;
      // Builds [number as text, name] pairs: {(1,"a"),(2,"b")} give [["1","a"],["2","b"]], and an
      // empty list gives an empty array.
      for (const auto& [number, name] : state->list)
        data += (data.empty() ? "" : ",") + std::string("[\"") + std::to_string(number) + "\",\"" +
                name + "\"]";
      return {"{\"trnm\":\"CNSRLST\",\"return_code\":0,\"return_msg\":\"\",\"data\":[" + data +
              "]}"};
    }
    if (trnm == "CNSRREQ" && seq >= 0) {
      // The search is marked started before the reply is sent, so PushConditionEvent already works
      // for it.
      state->started.insert(seq);
      std::string data;
      // operator[] yields an empty list for a seq without SetMatches, so the reply's data array is
      // then empty. Each code gets an A prefix, so 005930 is sent as A005930.
      for (const std::string& code : state->matches[seq])
        data += (data.empty() ? "" : ",") + std::string("{\"9001\":\"A") + code +
                "\",\"302\":\"\",\"10\":\"+10000\"}";
      return {"{\"trnm\":\"CNSRREQ\",\"seq\":\"" + std::to_string(seq) +
              "\",\"return_code\":0,\"return_msg\":\"\",\"data\":[" + data + "]}"};
    }
    if (trnm == "CNSRCLR" && seq >= 0) {
      // Stopping a search that never started still answers success.
      state->started.erase(seq);
      return {"{\"trnm\":\"CNSRCLR\",\"seq\":\"" + std::to_string(seq) +
              "\",\"return_code\":0,\"return_msg\":\"\"}"};
    }
    // Unknown trnm values get no reply.
    return {};
  });
}

void KiwoomQuoteStreamPeer::SetConditions(std::vector<std::pair<int, std::string>> conditions) {
  std::lock_guard<std::mutex> lock(conditions_->mutex);
  conditions_->list = std::move(conditions);
}

void KiwoomQuoteStreamPeer::SetMatches(int seq, std::vector<std::string> codes) {
  std::lock_guard<std::mutex> lock(conditions_->mutex);
  // Replaces the seq's previous list.
  conditions_->matches[seq] = std::move(codes);
}

std::set<int> KiwoomQuoteStreamPeer::Started() const {
  std::lock_guard<std::mutex> lock(conditions_->mutex);
  return conditions_->started;
}

int KiwoomQuoteStreamPeer::PushConditionEvent(int seq, const std::string& code, char kind) {
  // Returns 0 without sending unless the search is started.
  if (Started().count(seq) == 0) return 0;
  return socket_.Push(ConditionEvent(seq, code, kind));
}

std::set<std::string> KiwoomQuoteStreamPeer::Registered() const {
  std::lock_guard<std::mutex> lock(conditions_->mutex);
  return conditions_->registered;
}

int KiwoomQuoteStreamPeer::PushQuote(const std::string& code, double price, double accVolume,
                                     double changeRate) {
  // Codes are matched exactly as registered, so the code must carry the same suffix the client
  // sent.
  if (Registered().count(code) == 0) return 0;
  return socket_.Push(PriceMessage(code, price, accVolume, changeRate));
}

std::string KiwoomQuoteStreamPeer::PriceMessage(const std::string& code, double price,
                                                double accVolume, double changeRate) {
  char text[512];
  // The price takes the sign of the change. Price 70000 with rate -1.5 gives "-70000" and "-1.50",
  // and with rate 0 gives "+70000" and "+0.00". The volume is unsigned.
  std::snprintf(text, sizeof text,
                "{\"trnm\":\"REAL\",\"data\":[{\"type\":\"0B\",\"name\":\"주식체결\",\"item\":"
                "\"%s\",\"values\":{\"20\":\"090000\",\"10\":\"%+.0f\",\"12\":\"%+.2f\","
                "\"13\":\"%.0f\",\"15\":\"+1\"}}]}",
                code.c_str(), changeRate < 0 ? -price : price, changeRate, accVolume);
  return text;
}

std::string KiwoomQuoteStreamPeer::ConditionEvent(int seq, const std::string& code, char kind) {
  const std::string number = std::to_string(seq);
  // kind is written as one-character text, such as 'I' or 'D', and the code fills both the item
  // and a value field.
  return "{\"trnm\":\"REAL\",\"data\":[{\"type\":\"02\",\"name\":\"조건검색\",\"item\":\"" +
         code + "\",\"values\":{\"841\":\"" + number + "\",\"9001\":\"" + code +
         "\",\"843\":\"" + std::string(1, kind) + "\",\"20\":\"090000\",\"907\":\"2\"}}]}";
}

}  // namespace orv::test
