#ifndef COMPONENTS_ARCHIVE_ENGINE_CHAIN_DECODER_H_
#define COMPONENTS_ARCHIVE_ENGINE_CHAIN_DECODER_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "components/archive/engine/archive_layout.h"

namespace sevenzip {

// Liblzma's decoder for one folder chain (or a plain copy).
class ChainDecoder {
 public:
  ChainDecoder();
  ~ChainDecoder();
  ChainDecoder(const ChainDecoder&) = delete;
  ChainDecoder& operator=(const ChainDecoder&) = delete;

  // Prepares to decode `chain`, dropping what was left of an earlier one; a
  // dictionary of the same size is reused. A dictionary is never made larger
  // than what its step produces. False when liblzma refuses the chain.
  bool Init(const std::vector<Method>& chain);

  // Decodes from `*in` (advancing it) into `*out` (advancing it). Returns
  // false on damaged data. `*end` is set once the chain reported its end.
  bool Decode(const uint8_t** in,
              size_t* in_size,
              uint8_t** out,
              size_t* out_size,
              bool input_finished,
              bool* end);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace sevenzip

#endif  // COMPONENTS_ARCHIVE_ENGINE_CHAIN_DECODER_H_
