#ifndef COMPONENTS_DOWNLOADER_TRANSFER_CALLBACKS_H_
#define COMPONENTS_DOWNLOADER_TRANSFER_CALLBACKS_H_

#include <cstddef>
#include <string>

namespace cv_paxkit {

struct Transfer;

// libcurl's header and write callbacks of a transfer (`user` is the
// Transfer).
size_t OnTransferHeader(char* data, size_t size, size_t count, void* user);
size_t OnTransferData(char* data, size_t size, size_t count, void* user);

// Writes out everything received. Returns 0 or the errno of a failed write.
int SettleTransfer(Transfer* t);

// The error text of a failed write of the transfer's partial file.
std::string WriteErrorText(Transfer* t, int error);

// Forgets the partial data: the entry starts again from its first byte.
void RestartFromZero(Transfer* t);

}  // namespace cv_paxkit

#endif  // COMPONENTS_DOWNLOADER_TRANSFER_CALLBACKS_H_
