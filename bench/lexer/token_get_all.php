<?php
// PHP's own tokenizer over the PHP files of a folder, the same files the
// lexer benchmark reads. Prints the median of five passes in MB/s (1e6).
$files = [];
$it = new RecursiveIteratorIterator(new RecursiveDirectoryIterator($argv[1], FilesystemIterator::SKIP_DOTS));
foreach ($it as $f) {
    if ($f->isFile() && substr($f->getFilename(), -4) === '.php') {
        $files[] = $f->getPathname();
    }
}
sort($files);
$texts = array_map('file_get_contents', $files);
$bytes = array_sum(array_map('strlen', $texts));
$rates = [];
for ($pass = 0; $pass < 5; $pass++) {
    $start = hrtime(true);
    foreach ($texts as $t) {
        token_get_all($t);
    }
    $seconds = (hrtime(true) - $start) / 1e9;
    $rates[] = $bytes / $seconds / 1e6;
}
sort($rates);
printf("%.3f\n", $rates[2]);
