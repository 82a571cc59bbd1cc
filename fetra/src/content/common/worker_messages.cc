/*
 * Serializes the worker payload structs into a Pickle field by field and reads them back in the
 * same order. The order of the calls in each WriteParam is the wire format, so each ReadParam must
 * mirror it exactly, and a change to one side breaks the other.
 */
#include "fetra/src/content/common/worker_messages.h"

namespace content {

void WriteParam(base::Pickle* m, int32_t p) {
  m->WriteInt(p);
}

// The bool and float overloads carry the single-value payloads, such as the backgrounded flag and
// the unzip progress.
void WriteParam(base::Pickle* m, bool p) {
  m->WriteBool(p);
}

void WriteParam(base::Pickle* m, float p) {
  m->WriteFloat(p);
}

// Nine fields in declaration order; the tests pin these exact bytes.
void WriteParam(base::Pickle* m, const FetraDownloadParams& p) {
  m->WriteInt(p.routing_id);
  m->WriteString(p.root_path);
  m->WriteString(p.thread_num);
  m->WriteString(p.name_filter);
  m->WriteStringList(p.versions);
  m->WriteInt(p.download_type);
  m->WriteBool(p.log_open);
  m->WriteBool(p.use_https);
  m->WriteBool(p.split_parts);
}

void WriteParam(base::Pickle* m, const UnZipParams& p) {
  m->WriteInt(p.routing_id);
  m->WriteString16(p.source_dir);
  m->WriteString16(p.output_dir);
}

void WriteParam(base::Pickle* m, const FetraOutputInfo& p) {
  m->WriteInt(p.code);
  m->WriteString16(p.text);
}

void WriteParam(base::Pickle* m, const FetraProgressInfo& p) {
  m->WriteInt(p.speed_mb);
  m->WriteFloat(p.progress);
  m->WriteFloat(p.rest_time);
  m->WriteInt64(p.bytes);
  m->WriteInt64(p.size);
}

bool ReadParam(base::PickleIterator* it, int32_t* p) {
  return it->ReadInt(p);
}

bool ReadParam(base::PickleIterator* it, bool* p) {
  return it->ReadBool(p);
}

bool ReadParam(base::PickleIterator* it, float* p) {
  return it->ReadFloat(p);
}

// The && chain stops at the first field that cannot be read, so on failure p may be partly filled
// and must not be used.
bool ReadParam(base::PickleIterator* it, FetraDownloadParams* p) {
  return it->ReadInt(&p->routing_id) && it->ReadString(&p->root_path) &&
         it->ReadString(&p->thread_num) && it->ReadString(&p->name_filter) &&
         it->ReadStringList(&p->versions) && it->ReadInt(&p->download_type) &&
         it->ReadBool(&p->log_open) && it->ReadBool(&p->use_https) &&
         it->ReadBool(&p->split_parts);
}

// Both directories are UTF-16, so they use the String16 calls and not the UTF-8 ones.
bool ReadParam(base::PickleIterator* it, UnZipParams* p) {
  return it->ReadInt(&p->routing_id) && it->ReadString16(&p->source_dir) &&
         it->ReadString16(&p->output_dir);
}

bool ReadParam(base::PickleIterator* it, FetraOutputInfo* p) {
  return it->ReadInt(&p->code) && it->ReadString16(&p->text);
}

// Three 4-byte fields followed by two 8-byte ones: 4+4+4+8+8 = 28 payload bytes, with the first
// int64 at offset 12.
bool ReadParam(base::PickleIterator* it, FetraProgressInfo* p) {
  return it->ReadInt(&p->speed_mb) && it->ReadFloat(&p->progress) &&
         it->ReadFloat(&p->rest_time) && it->ReadInt64(&p->bytes) &&
         it->ReadInt64(&p->size);
}

}  // namespace content
