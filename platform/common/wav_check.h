// Whether a sound file can be decoded, known before it is handed to a decoder
// that only answers later: a web page decodes sound asynchronously, so a file
// it cannot play would otherwise load and then play as silence, where the
// desktop's loader fails the load at once. The check refuses what the
// desktop's decoder refuses: a RIFF WAVE file must have a format chunk of a
// sample format the decoders know, with channels, a rate and a sample size,
// before its data chunk. Files of the other kinds both decode (Ogg, FLAC, MP3)
// are left to the decoder.
#pragma once

#include <cstddef>
#include <string>

namespace qzplat {

bool SoundDecodable(const unsigned char* bytes, size_t size);
// The same for a file; false when it cannot be read.
bool SoundFileDecodable(const std::string& path);

} // namespace qzplat
