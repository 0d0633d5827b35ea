// The updater's texts as the user sees them (GBK: sources are compiled with
// -fexec-charset=GBK).
#pragma once

#include <string>

#include "Ports.h"

namespace freshen::texts {

inline constexpr char kFetchingList[] = "正在获取更新信息...";
inline constexpr char kNoServer[] = "连接更新服务器失败,请联络客服QQ或者手工下载完成安装包!";
inline constexpr char kAnalysing[] = "正在分析更新信息...";
inline constexpr char kFinished[] = "更新完成!";
inline constexpr char kCloseLobby[] = "请关闭运行的麦沃游戏大厅后重试!";
inline constexpr char kErrorCaption[] = "错误";

// "开始更新:共" [total] "个文件,已更新" [done] "个文件..."
std::string DownloadPhase(int total, int done);

// "正在下载文件" [percent] "%..."
std::string Downloading(int percent);

// Why a downloaded installer was not started.
std::string InstallerRefused(Trust trust, uint32_t code);

}  // namespace freshen::texts
