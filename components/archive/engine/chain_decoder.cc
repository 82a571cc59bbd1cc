/*
 * Turns a folder's chain into a liblzma raw decoder and runs it, or copies bytes straight through
 * when the chain is a single copy step. Init builds the filter array from each Method, decoding
 * its properties and capping LZMA dictionaries. It then starts the decoder on the lzma_stream kept
 * in State, which lives across Init calls. Decode moves the caller's buffers through that decoder.
 * Decode needs an earlier Init, which creates the State.
 */
#include "components/archive/engine/chain_decoder.h"

#include <lzma.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

namespace sevenzip {

struct ChainDecoder::State {
  bool copy = false;
  lzma_stream strm = LZMA_STREAM_INIT;
  // Ends nothing when liblzma never took the stream.
  ~State() { lzma_end(&strm); }
};

ChainDecoder::ChainDecoder() = default;
ChainDecoder::~ChainDecoder() = default;

bool ChainDecoder::Init(const std::vector<Method>& chain) {
  if (!state_)
    state_ = std::make_unique<State>();
  // Only a lone copy step takes this path; a copy step inside a longer chain reaches the switch,
  // which refuses it.
  state_->copy = chain.size() == 1 && chain[0].kind == Method::kCopy;
  if (state_->copy)
    return true;
  if (chain.empty() || chain.size() > LZMA_FILTERS_MAX)
    return false;
  // One slot more than the steps, for the LZMA_VLI_UNKNOWN entry that ends the array.
  lzma_filter filters[LZMA_FILTERS_MAX + 1];
  size_t count = 0;
  bool ok = true;
  for (const Method& method : chain) {
    lzma_filter& f = filters[count];
    f.options = nullptr;
    switch (method.kind) {
      case Method::kLzma:
        f.id = LZMA_FILTER_LZMA1;
        break;
      case Method::kLzma2:
        f.id = LZMA_FILTER_LZMA2;
        break;
      case Method::kDelta:
        f.id = LZMA_FILTER_DELTA;
        break;
      case Method::kBcjX86:
        f.id = LZMA_FILTER_X86;
        break;
      case Method::kBcjPpc:
        f.id = LZMA_FILTER_POWERPC;
        break;
      case Method::kBcjIa64:
        f.id = LZMA_FILTER_IA64;
        break;
      case Method::kBcjArm:
        f.id = LZMA_FILTER_ARM;
        break;
      case Method::kBcjArmThumb:
        f.id = LZMA_FILTER_ARMTHUMB;
        break;
      case Method::kBcjSparc:
        f.id = LZMA_FILTER_SPARC;
        break;
      case Method::kBcjArm64:
        f.id = LZMA_FILTER_ARM64;
        break;
      case Method::kCopy:
      case Method::kPpmd:  // not liblzma's
        ok = false;
        break;
    }
    if (!ok || lzma_properties_decode(&f, nullptr, method.props.data(),
                                      method.props.size()) != LZMA_OK) {
      ok = false;
      break;
    }
    // A step is counted only once liblzma has allocated its options, so the loop below frees
    // exactly those.
    ++count;
    if (method.kind == Method::kLzma || method.kind == Method::kLzma2) {
      auto* options = static_cast<lzma_options_lzma*>(f.options);
      // The dictionary never needs to outgrow what is decoded with it.
      const uint64_t cap = std::max<uint64_t>(method.unpack_size, 4096);
      if (options->dict_size > cap)
        options->dict_size = static_cast<uint32_t>(cap);
      if (method.kind == Method::kLzma) {
        // The size is known; the end marker may or may not follow it.
        f.id = LZMA_FILTER_LZMA1EXT;
        options->ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
        // The size is split into 32-bit halves: 5 GiB gives low 0x40000000 and high 1.
        options->ext_size_low = static_cast<uint32_t>(method.unpack_size);
        options->ext_size_high =
            static_cast<uint32_t>(method.unpack_size >> 32);
      }
    }
  }
  filters[count].id = LZMA_VLI_UNKNOWN;
  // On a stream used before, liblzma keeps the buffers (the dictionary)
  // that the new chain needs at the same size; on failure it ends it.
  if (ok)
    ok = lzma_raw_decoder(&state_->strm, filters) == LZMA_OK;
  for (size_t i = 0; i < count; ++i)
    free(filters[i].options);
  return ok;
}

bool ChainDecoder::Decode(const uint8_t** in,
                          size_t* in_size,
                          uint8_t** out,
                          size_t* out_size,
                          bool input_finished,
                          bool* end) {
  if (state_->copy) {
    // Moves as much as both buffers allow; the end is reported only once the caller said no input
    // follows and all of it was copied.
    const size_t n = std::min(*in_size, *out_size);
    memcpy(*out, *in, n);
    *in += n;
    *in_size -= n;
    *out += n;
    *out_size -= n;
    *end = input_finished && *in_size == 0;
    return true;
  }
  lzma_stream& strm = state_->strm;
  strm.next_in = *in;
  strm.avail_in = *in_size;
  strm.next_out = *out;
  strm.avail_out = *out_size;
  // LZMA_FINISH is passed once the input is complete, so that liblzma may report the end of the
  // chain.
  const lzma_ret ret =
      lzma_code(&strm, input_finished ? LZMA_FINISH : LZMA_RUN);
  *in = strm.next_in;
  *in_size = strm.avail_in;
  *out = strm.next_out;
  *out_size = strm.avail_out;
  *end = ret == LZMA_STREAM_END;
  // LZMA_BUF_ERROR means no progress was possible in this call and is not taken as damage; the
  // progress check in FolderReader::Read decides.
  return ret == LZMA_OK || ret == LZMA_STREAM_END || ret == LZMA_BUF_ERROR;
}

}  // namespace sevenzip
