// soui-sys-resource.dll: the toolkit's system resources, carried in the
// library's resource table; the library has no code of its own.
