#include "framework/error_report.h"

#include <cwchar>
#include <new>

#include "framework/application.h"
#include "framework/file.h"
#include "framework/text.h"

namespace framework {

std::wstring SystemErrorText(DWORD errorCode) {
    std::wstring text = SystemMessage(errorCode);
    if (text.empty()) {
        // A code the system has no text for, in hexadecimal as Windows' own tools show it.
        wchar_t unknown[32];
        swprintf(unknown, sizeof(unknown) / sizeof(unknown[0]), L"Error 0x%08lX.",
                 static_cast<unsigned long>(errorCode));
        text = unknown;
    }
    return text;
}

std::wstring ExceptionText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const FileError& fileError) {
        return fileError.FileName() + L"\r\n" + SystemErrorText(fileError.ErrorCode());
    } catch (const std::bad_alloc&) {
        return SystemErrorText(ERROR_NOT_ENOUGH_MEMORY);
    } catch (const std::exception& other) {
        return WidenAnsi(other.what());
    } catch (...) {
        return SystemErrorText(static_cast<DWORD>(E_UNEXPECTED));
    }
}

void ReportException(HWND owner, const std::exception_ptr& error) {
    ShowMessage(owner, ExceptionText(error), MB_OK | MB_ICONSTOP);
}

}  // namespace framework
