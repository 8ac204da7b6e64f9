<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja" sourcelanguage="ru">
<context>
    <name>Localizable</name>
    <message>
        <source>OCR экрана</source>
        <translation>画面OCR</translation>
    </message>
    <message>
        <source>Буфер обмена</source>
        <translation>クリップボード</translation>
    </message>
    <message>
        <source>Ввод вручную</source>
        <translation>手入力</translation>
    </message>
    <message>
        <source>Верно</source>
        <translation>正解です</translation>
    </message>
    <message>
        <source>Включено</source>
        <translation>オン</translation>
    </message>
    <message>
        <source>Все слова</source>
        <translation>すべての単語</translation>
    </message>
    <message>
        <source>Все уровни</source>
        <translation>すべてのレベル</translation>
    </message>
    <message>
        <source>Выберите другую колоду для переноса.</source>
        <translation>カードの移動先には別のデッキを選んでください。</translation>
    </message>
    <message>
        <source>Выделение</source>
        <translation>選択テキスト</translation>
    </message>
    <message>
        <source>Выключено</source>
        <translation>オフ</translation>
    </message>
    <message>
        <source>Готово.</source>
        <translation>準備完了。</translation>
    </message>
    <message>
        <source>Дождитесь завершения текущей операции.</source>
        <translation>現在の処理が終わるまでお待ちください。</translation>
    </message>
    <message>
        <source>Карточка</source>
        <translation>カード</translation>
    </message>
    <message>
        <source>Логотип Korvanel</source>
        <translation>Korvanel のロゴ</translation>
    </message>
    <message>
        <source>Очистить поиск</source>
        <translation>検索をクリア</translation>
    </message>
    <message>
        <source>Попробуйте ещё раз</source>
        <translation>もう一度お試しください</translation>
    </message>
    <message>
        <source>Скрыть частотные</source>
        <translation>頻出語を隠す</translation>
    </message>
    <message>
        <source>Токен сохранён.</source>
        <translation>トークンを保存しました。</translation>
    </message>
    <message>
        <source>Только частотные</source>
        <translation>頻出語のみ</translation>
    </message>
    <message>
        <source>Участник Korvanel</source>
        <translation>Korvanel ユーザー</translation>
    </message>
    <message>
        <source>Частое</source>
        <translation>頻出</translation>
    </message>
    <message>
        <source>Частотность</source>
        <translation>頻出度</translation>
    </message>
    <message>
        <source>Частотные сначала</source>
        <translation>頻出語を先に</translation>
    </message>
</context>
</TS>
