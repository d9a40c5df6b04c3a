#!/usr/bin/env bash
# Checks the one-way layering of the sources: platform <- engine <- disc <- app
# <- session <- ui. A file may include our own headers only from its own layer
# and the layers below it, written from the top ("engine/...") or relative to
# the file ("../engine/..."). The build holds the first form too (each layer is
# compiled against links to just the folders it may see); a relative include
# and the system's headers are held only here. The system libraries' C headers
# (FFmpeg, LAME, libcdio, libburn, libudev, fontconfig, Xlib) belong under
# platform/, and so does every other system header (<fcntl.h>, <unistd.h>,
# <sys/...>, <linux/...>, ...): the program's files are written, replaced and
# removed through platform/files/. Elsewhere only the C++ standard library,
# the C library's standard headers, the compiler's vector intrinsics, JUCE and
# the test framework may be included with <...>. Tests follow the layer they
# test, and may make fixtures with the system's headers. Prints every breach
# and fails when there is one.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$top"

roots=()
for layer in platform engine disc app session ui resources; do
  for root in "$layer" "tests/$layer"; do
    [ -d "$root" ] && roots+=("$root")
  done
done

grep -rnE --include='*.h' --include='*.cpp' --include='*.c' '^\s*#\s*include\s*[<"]' "${roots[@]}" |
  awk '
    BEGIN {
      # The layers each layer may include, itself included.
      allowed["platform"] = " platform "
      allowed["engine"] = " platform engine "
      allowed["disc"] = " platform engine disc "
      allowed["app"] = " platform engine disc app resources "
      allowed["session"] = " platform engine disc app resources session "
      allowed["ui"] = " platform engine disc app resources session ui "
      allowed["resources"] = " resources "
      library = "^(libavcodec|libavformat|libavutil|libswresample|libswscale|lame|cdio|libburn|libudev|fontconfig|X11)/|^(lame\\.h|libudev\\.h|libburn\\.h)$"
      # Angle-bracket headers every layer may use.
      portable = "^[a-z_0-9]+$|^(assert|ctype|errno|float|inttypes|limits|math|stddef|stdint|stdio|stdlib|string)\\.h$|^[a-z]*intrin\\.h$|^juce_[a-z_]+/|^(gtest|gmock)/"
      status = 0
    }
    {
      split($0, parts, ":")
      file = parts[1]; number = parts[2]
      header = $0
      sub(/^[^:]*:[0-9]+:[ \t]*#[ \t]*include[ \t]*[<"]/, "", header)
      angled = ($0 ~ /#[ \t]*include[ \t]*</)
      sub(/[>"].*$/, "", header)
      path = file; sub(/^tests\//, "", path)
      layer = path; sub(/\/.*$/, "", layer)
      # A relative include names the file it reaches from the including file.
      if (!angled && header ~ /(^|\/)\.\.?\//) {
        folder = file; sub(/\/[^\/]*$/, "", folder)
        header = normalise(folder "/" header)
        sub(/^tests\//, "", header)
      }
      if (header ~ library) {
        if (layer != "platform") {
          print file ":" number ": the library header <" header "> belongs under platform/"
          status = 1
        }
        next
      }
      if (angled && header !~ portable) {
        if (layer != "platform" && file !~ /^tests\//) {
          print file ":" number ": the system header <" header "> is used only under platform/ (files go through platform/files/)"
          status = 1
        }
        next
      }
      first = header; sub(/\/.*$/, "", first)
      if (first == header || !(first in allowed)) next
      if (index(allowed[layer], " " first " ") == 0) {
        print file ":" number ": " layer "/ may not include " header " (a layer above it)"
        status = 1
      }
    }
    # Resolves "." and ".." in a path below the top folder.
    function normalise(p,    parts, n, i, out, depth) {
      n = split(p, parts, "/")
      depth = 0
      for (i = 1; i <= n; i++) {
        if (parts[i] == "." || parts[i] == "") continue
        if (parts[i] == "..") { if (depth > 0) depth--; continue }
        out[++depth] = parts[i]
      }
      p = ""
      for (i = 1; i <= depth; i++) p = p (i > 1 ? "/" : "") out[i]
      return p
    }
    END {
      if (status == 0) print "layering: every include goes down or sideways"
      exit status
    }'
