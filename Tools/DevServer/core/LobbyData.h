// The lobby role's data folder (docs/devserver.md): accounts, online counts and the
// catalogue files served for download.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace devserver {

struct Account {
  std::string name;      // GBK, as the lobby sends it
  std::string password;
  int result = 0;        // the login's answer (0 success, 1 to 10 the failures)
  std::string message;   // the failure text of result 1
  uint32_t id = 0;
  std::string nickname;
  uint8_t sex = 1;
  int64_t money = 0;
  int64_t deposit = 0;   // the bank deposit a new bank account starts with
  uint32_t memberFlags = 0;
  int16_t lastServer = 0;
  int16_t lastGame = 0;
  uint16_t clothing = 0;
  // From the account store (AccountStore.h): a changed password's salted digest (then
  // the password above no longer opens the account) and the machine the account is
  // locked to (empty: none).
  std::string passwordSalt, passwordDigest;
  std::string machineCode;
};

// "accounts.txt": UTF-8 lines "account password [key=value ...]", '#' starts a comment.
// Keys: id, nickname, sex, money, deposit, flags, last (SERVER,GAME), clothing, result, message.
// Values have no blanks. False with *error (file and line) for a line it cannot read.
bool LoadAccounts(const std::string& path, std::map<std::string, Account>* accounts, std::string* error);

struct GameCount {
  uint16_t gameId = 0;
  uint16_t serverId = 0;
  uint16_t players = 0;
};

// "counts.txt": lines "game server players". A missing file is no counts.
bool LoadCounts(const std::string& path, std::vector<GameCount>* counts, std::string* error);

// One catalogue file as the lobby role serves it.
struct ServedFile {
  int16_t id = 0;
  std::string wireName;   // relative path with "+" between folders
  uint8_t flags = 0;      // kind (1 mavogame.dat, 2 gamelist.dat, 3 other) | 0x10 compressed
  uint32_t crc = 0;       // CRC-32 of the file itself (uncompressed)
  uint32_t plainSize = 0;
  std::vector<uint8_t> payload;  // what travels: LZARI stream when compressed, else the file
};

// Every regular file under dir (recursively, sorted by path, dot files skipped) with ids
// from 1; at most 50. Compressed: mavogame.dat, gamelist.dat and files above
// compressAbove bytes. False with *error when dir cannot be read.
bool LoadCatalogue(const std::string& dir, uint32_t compressAbove, std::vector<ServedFile>* files, std::string* error);

}  // namespace devserver
