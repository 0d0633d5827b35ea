/*
 * Serves the lobby role: the On registrations in the constructor route each incoming message type
 * to a handler that answers on the same connection. A client goes through version report, login,
 * file list request, file requests and download done. The LobbySession of each connection holds
 * the login flag and the list last given, and file requests are answered only from that list.
 * Accounts, the catalogue and the counts are read again from the data folder on each request. The
 * options' LobbyBehaviour can force results or inject download faults.
 */
#include "LobbyRole.h"

#include <algorithm>
#include <ctime>
#include <random>
#include <vector>

#include "AccountStore.h"
#include "LinkMessages.h"
#include "LobbyData.h"
#include "LoginMessages.h"
#include "PacketLog.h"

#include "BuildPaths.h"  // DEVSERVER_DEMO_DATA: the demo data folder of the source tree

namespace devserver {

namespace {

// The wire name of the extra entry of --download-fault unsafe-name.
const char kUnsafeName[] = "..+..+qorvix-escape.txt";

// What one connection has done so far.
struct LobbySession {
  // Set only by a login answered with result 0; a file list is not answered before then.
  bool loggedIn = false;
  std::vector<ServedFile> files;  // the list this connection was given
  // Makes the close-mid-file fault act once per connection, on the first chunk ever sent.
  bool firstChunkSent = false;
};

class LobbyRole final : public HandlerRole {
 public:
  explicit LobbyRole(const RoleContext& context)
      : options_(context.options),
        behaviour_(context.options.lobby),
        tickets_(context.tickets),
        dataDir_(context.options.dataDir.empty() ? DEVSERVER_DEMO_DATA : context.options.dataDir),
        random_(std::random_device{}()) {
    On<net::LobbyVersionReport>([this](Connection& c, const net::LobbyVersionReport& m) { OnVersionReport(c, m); });
    On<net::LoginRequest>([this](Connection& c, const net::LoginRequest& m) { OnLogin(c, m); });
    On<net::CatalogueListRequest>([this](Connection& c, const net::CatalogueListRequest&) { OnListRequest(c); });
    On<net::CatalogueFileRequest>([this](Connection& c, const net::CatalogueFileRequest& m) { OnFileRequest(c, m); });
    On<net::CatalogueDownloadDone>([this](Connection& c, const net::CatalogueDownloadDone&) { OnDownloadDone(c); });
    On<net::ServerMessageBoxAnswer>([](Connection& c, const net::ServerMessageBoxAnswer& m) {
      c.Log("message box " + std::to_string(m.requestId) + " answered with button " + std::to_string(m.button));
    });
  }
  const char* Name() const override { return "lobby"; }
  void OnAccept(Connection& c) override { c.State() = LobbySession{}; }

 private:
  LobbySession& Session(Connection& c) {
    // A connection whose state holds anything else, or nothing, gets a fresh session, so the
    // handlers always have one.
    if (!std::any_cast<LobbySession>(&c.State())) c.State() = LobbySession{};
    return *std::any_cast<LobbySession>(&c.State());
  }
  std::string DataPath(const std::string& name) const { return dataDir_ + "/" + name; }

  // The report's contents are ignored, and the answer is always the configured version result.
  void OnVersionReport(Connection& c, const net::LobbyVersionReport&) {
    net::LobbyVersionResult reply;
    reply.result = behaviour_.versionResult;
    c.SendStep("lobby-version", reply);
  }

  void OnLogin(Connection& c, const net::LoginRequest& m) {
    // accounts.txt with the registered accounts and the account changes of the shop role.
    std::map<std::string, Account> accounts;
    std::string error;
    // A load failure is only logged, and the login is still answered.
    if (!LoadAllAccounts(options_, &accounts, &error)) c.Log("accounts: " + error);
    net::LoginReply reply;
    const Account* found = FindAccount(accounts, m.account.Str());
    // The checks run in order and the first failing one decides: 2 for an unknown account, then
    // the account's own configured result, then 6 for a wrong password, then 7 for another machine
    // when the account is locked to one.
    if (!found) {
      reply.result = 2;
    } else if (found->result != 0) {
      reply.result = static_cast<int16_t>(found->result);
    } else if (!PasswordOpens(*found, m.password.View())) {
      reply.result = 6;
    } else if (!found->machineCode.empty()) {
      const std::string code =
          behaviour_.loginMachineCode.empty() ? m.machineCode.Str() : behaviour_.loginMachineCode;
      if (code != found->machineCode) {
        reply.result = 7;
        c.Log("the account is locked to another machine: result 7");
      }
    }
    // A forced login result overrides every check above, even for an unknown account.
    if (behaviour_.loginResult >= 0) reply.result = static_cast<int16_t>(behaviour_.loginResult);
    if (found) {
      const Account& a = *found;
      // The message goes out for any known account whatever the result, but the profile fields go
      // out only on success.
      reply.message.Set(a.message);
      if (reply.result == 0) {
        reply.account.Set(a.name);
        reply.userId = a.id;
        reply.nickname.Set(a.nickname);
        reply.memberFlags = a.memberFlags;
        reply.sex = a.sex;
        reply.money = a.money;
        reply.clothingNumber = a.clothing;
        reply.lastServer = a.lastServer;
        reply.lastGame = a.lastGame;
      }
    }
    if (reply.result == 0) {
      // Each ticket byte is the low byte of a separate draw from the generator.
      for (uint8_t& b : reply.ticket.bytes) b = static_cast<uint8_t>(random_());
      // The game servers of this process take the ticket for this account. (A login forced
      // to succeed for an account that is not in the data has no one to stand for.)
      if (found) tickets_.Hand(reply.ticket.bytes, *found);
    }
    // The reply, the server's box and the server time leave in one write: a box followed
    // at once by more packets.
    c.Hold();
    c.SendStep("login-reply", reply);
    if (reply.result == 0) {
      Session(c).loggedIn = true;
      if (!behaviour_.messageBox.empty()) {
        net::ServerMessageBox box;
        box.caption.Set("系统消息");
        box.text.Set(behaviour_.messageBox);
        box.style = behaviour_.messageBoxAnswer ? 0x24 : 0x40;  // MB_YESNO | MB_ICONQUESTION, or MB_ICONINFORMATION
        box.requestId = 1;
        box.quit = behaviour_.messageBoxQuit;
        box.answer = behaviour_.messageBoxAnswer;
        c.Send(box);
      }
      net::ServerTime time;
      time.time = static_cast<uint32_t>(std::time(nullptr));
      c.Send(time);
    }
    c.Release();
  }

  void OnListRequest(Connection& c) {
    LobbySession& session = Session(c);
    if (!session.loggedIn) {
      c.Log("file list asked for before a successful login: not answered");
      return;
    }
    std::string error;
    // On a catalogue error the list still goes out, holding the files read before the failure,
    // possibly none.
    if (!LoadCatalogue(DataPath("catalogue"), behaviour_.compressAbove, &session.files, &error)) {
      c.Log("catalogue: " + error);
    }
    if (behaviour_.fault == DownloadFault::kEmptyList) {
      session.files.clear();
      c.Log("sending an empty file list (--download-fault empty-list)");
    }
    // The extra entry takes the next id and is added only while the list is below kMaxFiles, so it
    // can then be requested like any other file.
    if (behaviour_.fault == DownloadFault::kUnsafeName && session.files.size() < net::CatalogueFileList::kMaxFiles) {
      ServedFile evil;
      evil.id = static_cast<int16_t>(session.files.size() + 1);
      evil.wireName = kUnsafeName;
      evil.flags = 3;
      const std::string text = "outside the program folder\n";
      evil.payload.assign(text.begin(), text.end());
      evil.crc = 1;  // never the CRC of a local file
      evil.plainSize = static_cast<uint32_t>(text.size());
      session.files.push_back(evil);
      c.Log(std::string("adding the entry ") + kUnsafeName + " (--download-fault unsafe-name)");
    }
    net::CatalogueFileList list;
    list.count = static_cast<uint16_t>(session.files.size());
    for (size_t i = 0; i < session.files.size(); ++i) {
      const ServedFile& f = session.files[i];
      net::CatalogueFile& e = list.files[i];
      e.crc = f.crc;
      e.flags = f.flags;
      e.value = f.plainSize;
      // The size is what travels: the compressed size when the file is compressed.
      e.size = static_cast<uint32_t>(f.payload.size());
      // The overflow fault announces one byte fewer than the chunks will carry; an empty payload
      // stays at 0.
      if (behaviour_.fault == DownloadFault::kOverflow && e.size > 0) e.size -= 1;
      e.id = f.id;
      e.name.Set(f.wireName);
    }
    c.SendStep("file-list", list);
  }

  void OnFileRequest(Connection& c, const net::CatalogueFileRequest& m) {
    // The end marker asks for no file, so nothing is sent.
    if (m.id == net::CatalogueFileRequest::kEnd) return;
    LobbySession& session = Session(c);
    const ServedFile* file = nullptr;
    for (const ServedFile& f : session.files) {
      // There is no break, so with repeated ids the last match would be served; the ids given by
      // LoadCatalogue and the extra entry follow the list position.
      if (f.id == m.id) file = &f;
    }
    if (!file) {
      c.Log("file " + std::to_string(m.id) + " is not in the list: not answered");
      return;
    }
    if (file->wireName != m.name.View()) c.Log("file " + std::to_string(m.id) + " asked for under another name");
    const size_t size = file->payload.size();
    const size_t step = behaviour_.chunkSize;
    // A 1000-byte payload with chunkSize 256 gives 4 chunks, the last carrying 232 bytes; an empty
    // file still sends one chunk of length 0.
    const size_t count = size == 0 ? 1 : (size + step - 1) / step;
    // As in the login, the chunks are held so that they leave together.
    c.Hold();
    for (size_t i = 0; i < count; ++i) {
      net::CatalogueFileChunk chunk;
      chunk.name.Set(file->wireName);
      chunk.chunkCount = static_cast<uint32_t>(count);
      chunk.chunkNumber = static_cast<uint32_t>(i + 1);
      const size_t from = i * step;
      const size_t n = std::min(step, size - from);
      chunk.length = static_cast<uint16_t>(n);
      std::copy(file->payload.begin() + static_cast<long>(from), file->payload.begin() + static_cast<long>(from + n),
                chunk.data.begin());
      c.SendStep("file-chunk", chunk);
      // Only the first chunk of the connection starts the close; Release comes before it, so the
      // chunk is no longer held back.
      if (behaviour_.fault == DownloadFault::kCloseMidFile && !session.firstChunkSent) {
        session.firstChunkSent = true;
        c.Release();
        c.CloseWhenSent("closing after the first chunk (--download-fault close-mid-file)");
        return;
      }
    }
    c.Release();
  }

  void OnDownloadDone(Connection& c) {
    std::vector<GameCount> counts;
    std::string error;
    // A counts error is logged, and the counts read before it are still sent.
    if (!LoadCounts(DataPath("counts.txt"), &counts, &error)) c.Log("counts: " + error);
    // One 104 per game, in the order the games first appear.
    std::vector<uint16_t> games;
    // For lines (5,1,10), (7,2,3) and (5,2,4) the games are 5 then 7, and the message for game 5
    // lists server 1 with 10 players and server 2 with 4.
    for (const GameCount& g : counts) {
      if (std::find(games.begin(), games.end(), g.gameId) == games.end()) games.push_back(g.gameId);
    }
    for (uint16_t game : games) {
      net::OnlineCounts m;
      m.gameId = static_cast<int16_t>(game);
      for (const GameCount& g : counts) {
        // Servers beyond kMaxServers for one game are dropped without a log.
        if (g.gameId == game && m.count < net::OnlineCounts::kMaxServers) m.servers[m.count++] = {g.serverId, g.players};
      }
      c.SendStep("counts", m);
    }
    // With this fault the client never receives the end-of-login marker.
    if (behaviour_.fault == DownloadFault::kNoEnd) {
      c.Log("not ending the login (--download-fault no-end)");
      return;
    }
    net::OnlineCounts end;
    end.gameId = net::OnlineCounts::kEndOfLogin;
    c.SendStep("end", end);
  }

  const ServerOptions& options_;
  const LobbyBehaviour& behaviour_;
  TicketBook& tickets_;
  const std::string dataDir_;
  std::mt19937 random_;
};

}  // namespace

// The role is reached only through its Role interface; the class itself stays in the unnamed
// namespace.
std::unique_ptr<Role> MakeLobbyRole(const RoleContext& context) { return std::make_unique<LobbyRole>(context); }

}  // namespace devserver
