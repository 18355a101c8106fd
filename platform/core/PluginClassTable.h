#pragma once

#include <QtGlobal>

class QObject;

// What a plug-in hands its loader. A plug-in (built with hidden visibility) exports exactly one
// function, named by kPluginRegistrationSymbol, that returns its class table: for each class its
// name, the protocols it adopts and a function that makes a new object of it.
//
//   namespace {
//   const char* const kSkinProtocols[] = {"SkinController", nullptr};
//   const PluginClassEntry kClasses[] = {{"MySkin", kSkinProtocols, [] () -> QObject* { return new MySkin; }}};
//   const PluginClassTable kTable = {kPluginAbiVersion, 1, kClasses};
//   }
//   SUITE_PLUGIN_REGISTRATION const PluginClassTable* SuitePluginClassTable() { return &kTable; }
//
// The objects a factory makes are QObjects, so a host reaches a protocol through qobject_cast
// to the protocol's interface (Q_DECLARE_INTERFACE), never by a blind cast.

inline constexpr quint32 kPluginAbiVersion = 1;
inline constexpr char kPluginRegistrationSymbol[] = "SuitePluginClassTable";

#define SUITE_PLUGIN_REGISTRATION extern "C" __attribute__((visibility("default")))

struct PluginClassEntry
{
    const char* name;
    const char* const* protocols; // ends with nullptr; may itself be nullptr
    QObject* (*create)();
};

struct PluginClassTable
{
    quint32 abiVersion;
    quint32 classCount;
    const PluginClassEntry* classes;
};

using PluginRegistrationFunction = const PluginClassTable* (*)();
