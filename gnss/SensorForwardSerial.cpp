/*
 * Writes sentences to one serial port without waiting, so a slow line cannot hold up the caller.
 * What the queue does not take of a sentence is kept in g_pending and goes out before the next
 * one; until it has gone, new sentences are dropped whole and counted. Opening clears both tail
 * and count.
 */
#include "gnss/SensorForwardSerial.h"

#include <QString>

#include "foundation/SharedGlobals.h"
#include "gnss/EventLog.h"
#include "platform/MessageSink.h"
#include "platform/SerialPort.h"

namespace nvs {
namespace {
// Created on first use and shared by all functions here.
SerialPort& ForwardPort() {
    static SerialPort port;
    return port;
}
// The tail of a sentence the queue could not take; sent before anything else.
std::string g_pending;
long g_dropped = 0;

// Counts each drop but logs and notifies only on the first since opening, so a slow port does not
// flood the log.
void Dropped() {
    if (++g_dropped > 1) return;
    const std::string text = "Forwarding port " + SensorForwardSerialPort +
                             " cannot keep up: sentences that do not fit are dropped and counted.";
    AppendEventLog(text, EventsLogPath());
    MessageSink::Notify(QString::fromStdString(text), MessageKind::Warning);
}

// Sends as much of the waiting tail as the queue takes; true when nothing is left waiting.
bool SendPending() {
    if (g_pending.empty()) return true;
    const long n = ForwardPort().WriteNoWait(g_pending.data(), g_pending.size());
    if (n < 0) return false;
    g_pending.erase(0, static_cast<size_t>(n));
    return g_pending.empty();
}
}  // namespace

long ForwardSerialDropped() { return g_dropped; }

std::string OpenForwardSerialPort(const std::string& name, int baud) {
    CloseForwardSerialPort();
    QString reason;
    const int number = SerialPort::PortNumberFromName(QString::fromStdString(name), &reason);
    if (number == 0) return "Forwarding port: " + reason.toStdString();
    SerialSettings settings;
    settings.baudRate = baud;
    settings.dataBits = 8;
    settings.parity = SerialParity::None;
    settings.stopBits = SerialStopBits::One;
    if (!ForwardPort().Open(number, settings, &reason)) return "Forwarding port " + name + ": " + reason.toStdString();
    SensorForwardPort = ForwardPort().Descriptor();
    g_pending.clear();
    g_dropped = 0;
    return {};
}

void CloseForwardSerialPort() {
    // The open test keeps a second close from logging the same count again.
    if (ForwardPort().IsOpen() && g_dropped > 0)
        AppendEventLog("Forwarding port " + SensorForwardSerialPort + ": " + std::to_string(g_dropped) +
                           " sentences could not be sent",
                       EventsLogPath());
    g_pending.clear();
    ForwardPort().Close();
    SensorForwardPort = -1;
}

bool WriteForwardSerialPort(std::string_view bytes) {
    if (!ForwardPort().IsOpen()) return false;
    if (!SendPending()) {
        Dropped();
        return false;
    }
    const long n = ForwardPort().WriteNoWait(bytes.data(), bytes.size());
    if (n < 0) return false;
    // If 30 of 80 bytes are taken, the other 50 wait and the sentence counts as sent; the next
    // call sends them first, so sentences never interleave.
    if (n < static_cast<long>(bytes.size())) g_pending.assign(bytes.substr(static_cast<size_t>(n)));
    return true;
}

}  // namespace nvs
