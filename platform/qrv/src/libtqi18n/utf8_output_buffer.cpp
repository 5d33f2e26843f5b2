/*
 * Gathers the wide characters a stream writes into pending_ and passes them to the target stream
 * buffer as UTF-8. This happens once kPendingLimit characters have gathered, on sync, and when the
 * buffer is destroyed. A leading surrogate at the end is held back for its other half, and
 * unpaired surrogates are dropped.
 */
#include "kzq/io/uostream.hpp"

#include "../common/utf16.hpp"

#include <boost/locale/encoding_utf.hpp>

namespace kzq::io {

namespace {

// Text is passed on in pieces of about this many characters even without a flush.
constexpr std::size_t kPendingLimit = 1024;

}  // namespace

utf8_output_buffer::utf8_output_buffer(std::streambuf* target) : target_(target) {}

utf8_output_buffer::~utf8_output_buffer()
{
    encode_pending();
    target_->pubsync();
}

utf8_output_buffer::int_type utf8_output_buffer::overflow(int_type ch)
{
    if (traits_type::eq_int_type(ch, traits_type::eof())) {
        return traits_type::not_eof(ch);
    }
    pending_.push_back(traits_type::to_char_type(ch));
    // A failed or short write to the target is reported to the stream as eof.
    if (pending_.size() >= kPendingLimit && !encode_pending()) {
        return traits_type::eof();
    }
    return ch;
}

int utf8_output_buffer::sync()
{
    if (!encode_pending()) {
        return -1;
    }
    return target_->pubsync() == 0 ? 0 : -1;
}

bool utf8_output_buffer::encode_pending()
{
    std::size_t count = pending_.size();
    if (sizeof(wchar_t) == 2 && count > 0 && qrv::utf16::is_leading_surrogate(pending_[count - 1])) {
        --count;  // its trailing half may still come
    }
    const std::string bytes = boost::locale::conv::utf_to_utf<char>(
        qrv::utf16::without_unpaired_surrogates(pending_.data(), pending_.data() + count),
        boost::locale::conv::skip);
    // Only the encoded units are erased, so a held-back surrogate opens the next batch.
    pending_.erase(0, count);
    const auto size = static_cast<std::streamsize>(bytes.size());
    return target_->sputn(bytes.data(), size) == size;
}

}  // namespace kzq::io
