// libFuzzer target for the reading end of the worker channel: the framing
// (MessageReader) over input cut into reads of varying size, and every
// payload reader of the catalogue and of base::PickleIterator on each
// framed message.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/pickle.h"
#include "fetra/src/content/common/worker_messages.h"
#include "ipc/ipc_message.h"
#include "ipc/ipc_message_reader.h"

namespace {

template <class M>
void TryRead(const IPC::Message& m) {
  typename M::Param p;
  M::Read(m, &p);
}

void ReadEverything(const IPC::Message& m) {
  TryRead<FetraProcessMsg_StartDownLoad>(m);
  TryRead<UnZipProcessMsg_StartUnZip>(m);
  TryRead<FetraProcessHostMsg_OutputInfo>(m);
  TryRead<FetraProcessHostMsg_ProgressInfo>(m);
  TryRead<UnZipProcessHostMsg_ProgressInfo>(m);
  TryRead<ChildProcessMsg_SetProcessBackgrounded>(m);

  // The hello: pid then secret.
  base::PickleIterator hello(m);
  int pid, secret;
  if (hello.ReadInt(&pid))
    hello.ReadInt(&secret);

  // Field readers driven by the payload itself.
  base::PickleIterator it(m);
  for (int i = 0; i < 64 && !it.ReachedEnd(); ++i) {
    int selector = 0;
    if (!it.ReadInt(&selector))
      break;
    switch (static_cast<unsigned>(selector) % 8) {
      case 0: {
        bool b;
        it.ReadBool(&b);
        break;
      }
      case 1: {
        float f;
        it.ReadFloat(&f);
        break;
      }
      case 2: {
        int64_t l;
        it.ReadInt64(&l);
        break;
      }
      case 3: {
        std::string s;
        it.ReadString(&s);
        break;
      }
      case 4: {
        std::u16string s;
        it.ReadString16(&s);
        break;
      }
      case 5: {
        std::vector<std::string> v;
        it.ReadStringList(&v);
        break;
      }
      case 6: {
        int count;
        it.ReadListCount(&count, 24);
        break;
      }
      case 7: {
        const char* data;
        it.ReadBytes(&data, selector >> 3);
        break;
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1)
    return 0;
  // The first byte sets the read size, as the pipe would cut the stream.
  const size_t chunk = 1 + data[0] % 64;
  const char* bytes = reinterpret_cast<const char*>(data + 1);
  size_t left = size - 1;
  IPC::MessageReader reader;
  int messages = 0;
  while (left > 0) {
    const size_t n = left < chunk ? left : chunk;
    auto status = reader.Append(bytes, n, [&](const IPC::Message& m) {
      ++messages;
      ReadEverything(m);
      return messages < 1000;
    });
    if (status != IPC::MessageReader::Status::kOk)
      break;
    bytes += n;
    left -= n;
  }
  return 0;
}
