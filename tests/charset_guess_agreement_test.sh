#!/usr/bin/env bash
# The encoding guess against the labels of the corpus: the agreement it has
# reached holds (a change that loses a page fails), and no Japanese page that
# uchardet or nkf gets right is missed.
set -euo pipefail
corpus=${VORMIK_CORPUS_DIR:-$(dirname "$0")/../../shared/corpus}
if [[ ! -f $corpus/MANIFEST.tsv ]]; then
  echo "no corpus at $corpus: skipped"
  exit 77
fi
tool=${VORMIK_TOOL:-${VORMIK_BUILD_DIR:-build/dev}/tool/vormik}
python3 "$(dirname "$0")/../bench/charset_guess_agreement.py" --vormik "$tool" --corpus "$corpus" --quiet \
  --expect-japanese 130 --expect-all 324
