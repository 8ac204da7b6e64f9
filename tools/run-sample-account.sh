#!/usr/bin/env bash
# Installs what Korvanel needs, builds the application with the sample-account
# program and starts the main window against a sample account on a local
# stand-in service. The run has a private D-Bus session with its own keyring
# and a temporary HOME, so the sample token and the sample's settings and
# caches never touch the user's own; the display stays the user's.
set -euo pipefail
source "$(dirname "$0")/setup.sh"
korvanel_install_packages
dir="$KORVANEL_ROOT/build/sample"
korvanel_build "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANEL_BUILD_TESTS=OFF -DKORVANEL_BUILD_BENCH=OFF \
    -DKORVANEL_SANITIZE=OFF -DKORVANEL_BUILD_SAMPLE=ON

# A sample video with Japanese subtitles for the video module: a 30 s test
# picture with a tone, made for this run; the program imports it into the
# run's library before the window opens.
korvanel_sample_video() {
    local folder
    folder=$(mktemp -d)
    ffmpeg -v error -y -f lavfi -i "testsrc2=size=640x360:rate=25:duration=30" \
        -f lavfi -i "sine=frequency=440:duration=30" -c:v libx264 -preset veryfast -pix_fmt yuv420p \
        -c:a aac -shortest "$folder/サンプル動画.mp4"
    cat > "$folder/サンプル動画.srt" <<'SUBTITLES'
1
00:00:01,000 --> 00:00:03,500
こんにちは、はじめまして。

2
00:00:04,500 --> 00:00:07,000
今日は<i>いい天気</i>ですね。

3
00:00:09,000 --> 00:00:12,000
駅まで一緒に歩いて行きましょう。

4
00:00:14,000 --> 00:00:17,500
この映画はとても面白かったです。

5
00:00:20,000 --> 00:00:23,000
日本語の勉強を続けましょう。

6
00:00:25,000 --> 00:00:28,500
また明日会いましょう。
SUBTITLES
    export KORVANEL_SAMPLE_VIDEO="$folder/サンプル動画.mp4"
}
korvanel_sample_video

exec "$KORVANEL_ROOT/tests/support/with-keyring.sh" --keep-display \
    "$dir/tools/sample-account/korvanel-sample-account" "$@"
