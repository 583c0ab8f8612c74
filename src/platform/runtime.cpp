// The run-time layer: exit chain, run-time errors and the user break.
#include "platform/runtime.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>
#include <utility>
#include <unistd.h>
#include <vector>

extern "C" char __executable_start; // NOLINT: provided by the linker

namespace merk {

TExitProc ExitProc = nullptr;
int ExitCode = 0;
TErrorAddr ErrorAddr;

namespace {

// Thrown by RunError and Halt to unwind to RunProgram; never seen by library code.
struct TProgramEnd {};

std::atomic<int> gBreakSignals{0};
std::array<std::atomic<TEmergencyHook>, 8> gEmergencyHooks{};
// Process exit status decided by the first non-zero program end: 255 for a user break,
// 1 for anything else; it survives handlers that clear ExitCode after reporting.
int gStatus = 0;

std::string gDetail;

// The fault kept by CaptureRunError on this thread, while it runs.
thread_local TRunFault* tCapture = nullptr;
// Told apart from Halt, which CaptureRunError lets through.
struct TCapturedError {};

void NoteEnd(int code) {
    if (gStatus == 0 && code != 0) gStatus = code == 255 ? 255 : 1;
}

TErrorAddr AddressOf(const void* caller) {
    auto base = reinterpret_cast<std::uintptr_t>(&__executable_start);
    auto rel = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(caller) - base);
    TErrorAddr addr;
    addr.Set = true;
    addr.Segment = static_cast<std::uint16_t>(rel >> 16);
    addr.Offset = static_cast<std::uint16_t>(rel & 0xFFFF);
    return addr;
}

void OnBreakSignal(int) {
    if (gBreakSignals.fetch_add(1) >= 1) {
        RunEmergencyHooks();
        _exit(255);
    }
}

} // namespace

void SetRunErrorDetail(std::string detail) {
    (tCapture ? tCapture->Detail : gDetail) = std::move(detail);
}

const std::string& RunErrorDetail() { return tCapture ? tCapture->Detail : gDetail; }

void InstallExitProc(TExitProc& saved, TExitProc proc) {
    saved = ExitProc;
    ExitProc = proc;
}

[[gnu::noinline]] void RunError(int code) {
    const TErrorAddr addr = AddressOf(__builtin_extract_return_addr(__builtin_return_address(0)));
    if (tCapture) {
        tCapture->Code = code;
        tCapture->Addr = addr;
        throw TCapturedError{};
    }
    ErrorAddr = addr;
    ExitCode = code;
    NoteEnd(code == 255 ? 1 : code);
    throw TProgramEnd{};
}

void Halt(int code) {
    ExitCode = code;
    ErrorAddr = TErrorAddr{};
    NoteEnd(code);
    throw TProgramEnd{};
}

bool CaptureRunError(const std::function<void()>& body, TRunFault& fault) {
    fault = TRunFault{};
    TRunFault* const outer = tCapture;
    tCapture = &fault;
    try {
        body();
    } catch (const TCapturedError&) {
        tCapture = outer;
        return true;
    } catch (...) {
        tCapture = outer;
        throw;
    }
    tCapture = outer;
    return false;
}

void RaiseRunFault(const TRunFault& fault) {
    ErrorAddr = fault.Addr;
    ExitCode = fault.Code;
    gDetail = fault.Detail;
    NoteEnd(fault.Code == 255 ? 1 : fault.Code);
    throw TProgramEnd{};
}

std::vector<TExitProc> RunExitChain() {
    std::vector<TExitProc> ran;
    while (ExitProc != nullptr) {
        TExitProc proc = ExitProc;
        ExitProc = nullptr;
        ran.push_back(proc);
        try {
            proc();
        } catch (const TProgramEnd&) {
            // The new code and address are set; the rest of the chain reports it.
        }
    }
    return ran;
}

bool RunBody(const std::function<void()>& body) {
    try {
        body();
        return false;
    } catch (const TProgramEnd&) {
        return true;
    }
}

int ExitStatus() { return gStatus; }

int RunProgram(const std::function<void()>& body) {
    RunBody(body);
    RunExitChain();
    if (ExitCode != 0 && ErrorAddr.Set) {
        std::fprintf(stderr, "Runtime error %d at %04X:%04X.\n", ExitCode, ErrorAddr.Segment,
                     ErrorAddr.Offset);
        if (!gDetail.empty()) std::fprintf(stderr, "%s\n", gDetail.c_str());
    }
    std::fflush(stdout);
    return gStatus;
}

void InstallBreakHandlers() {
    struct sigaction sa {};
    sa.sa_handler = OnBreakSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0; // no SA_RESTART: a blocking wait returns so the break is seen at once
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

bool BreakPending() { return gBreakSignals.load(std::memory_order_relaxed) > 0; }

void CheckBreak() {
    if (BreakPending() && ExitCode != 255) Halt(255);
}

void RequestBreak() { gBreakSignals.fetch_add(1); }

void AddEmergencyHook(TEmergencyHook hook) {
    for (auto& slot : gEmergencyHooks) {
        TEmergencyHook expected = nullptr;
        if (slot.compare_exchange_strong(expected, hook)) return;
    }
}

void RemoveEmergencyHook(TEmergencyHook hook) {
    for (auto& slot : gEmergencyHooks) {
        TEmergencyHook expected = hook;
        slot.compare_exchange_strong(expected, nullptr);
    }
}

void RunEmergencyHooks() {
    for (auto& slot : gEmergencyHooks) {
        if (TEmergencyHook hook = slot.load()) hook();
    }
}

void InitRuntime() {
    InstallBreakHandlers();
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
}

void ResetRuntime() {
    ExitProc = nullptr;
    ExitCode = 0;
    ErrorAddr = TErrorAddr{};
    gStatus = 0;
    gDetail.clear();
    gBreakSignals.store(0);
}

} // namespace merk
