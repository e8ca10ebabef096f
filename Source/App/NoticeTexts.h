#pragma once

/** The account's, the pages' and the downloads' notices and reasons, as
    UTF-8 literals in one place (read with juce::String::fromUTF8). */
namespace NoticeTexts
{
    // Account
    constexpr const char* sessionEnded        = "登录已过期,请重新登录。";
    constexpr const char* signOutOffline      = "无法连接服务器: 已在本机退出登录, 服务器上的登录将在到期后失效。";

    // Pages and the system browser
    constexpr const char* offlineTitle        = "无法打开页面";
    constexpr const char* offlineText         = "暂时连接不上服务器,请检查网络后重试。";
    constexpr const char* retry               = "重试";
    constexpr const char* noSystemBrowser     = "没有找到可以打开网页的浏览器,请安装一个浏览器后再试。\n网址: ";

    // Downloads: the cell's one-line reasons
    constexpr const char* reasonTimeout       = "服务器没有响应(超时)";
    constexpr const char* reasonNoConnection  = "无法连接服务器";
    constexpr const char* reasonSignIn        = "请先登录";
    constexpr const char* reasonStatus        = "服务器返回错误 ";
    constexpr const char* reasonCancelled     = "已取消";
    constexpr const char* reasonSignature     = "插件签名不符,已拒绝";
    constexpr const char* reasonNoKey         = "没有服务器公钥,插件已拒绝";
    constexpr const char* reasonUnsafeEntries = "压缩包中有不安全的文件,已略过";
    constexpr const char* reasonBadArchive    = "压缩包无法解开";
    constexpr const char* reasonWrite         = "无法写入文件";
    constexpr const char* reasonBadName       = "名称不安全";
    constexpr const char* reasonBadPluginList = "插件列表无法读取";
    constexpr const char* reasonLabel         = "原因:";
    constexpr const char* cancel              = "取消";
    constexpr const char* alreadyDownloading  = "正在下载:";

    // The category dialog's offer when there is no category yet
    constexpr const char* offerCategory       = "\n\n要现在新建一个类别吗?";
    constexpr const char* newCategory         = "新建类别";
    constexpr const char* categoryName        = "类别名称:";
    constexpr const char* defaultCategory     = "默认";
    constexpr const char* badCategoryName     = "这个名称不能用作类别,请换一个。";
}
