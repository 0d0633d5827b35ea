/*
 * Builds the status texts that carry numbers: the file counts, the download percentage and the
 * reason an installer was refused, with the check's code in hex as the fallback.
 */
#include "Texts.h"

#include <cstdio>

namespace freshen::texts {

std::string DownloadPhase(int total, int done) {
  return "开始更新:共" + std::to_string(total) + "个文件,已更新" + std::to_string(done) + "个文件...";
}

std::string Downloading(int percent) { return "正在下载文件" + std::to_string(percent) + "%..."; }

std::string InstallerRefused(Trust trust, uint32_t code) {
  switch (trust) {
    case Trust::kTrusted:
      return {};
    case Trust::kNoSignature:
      return "安装包没有数字签名,已停止安装!";
    case Trust::kBadSignature:
      return "安装包的数字签名与文件不符,已停止安装!";
    case Trust::kUntrustedRoot:
      return "安装包的签名证书不受信任,已停止安装!";
    case Trust::kExpired:
      return "安装包的签名证书已过期,已停止安装!";
    case Trust::kRevoked:
      return "安装包的签名证书已被吊销,已停止安装!";
    case Trust::kUnreadable:
      return "无法打开下载的安装包,已停止安装!";
    case Trust::kOther:
      break;
  }
  // Trust::kOther, and any value the switch does not list, ends here; the code is shown as 0x and
  // eight hex digits, so 42 gives 0x0000002A.
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(code));
  return std::string("安装包未通过数字签名验证(") + hex + "),已停止安装!";
}

}  // namespace freshen::texts
