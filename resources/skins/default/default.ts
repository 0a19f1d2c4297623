<info [240,320] name="Vocel" author="Vocel" comments="Default skin for 240 x 320 screens"/>
<panel [0,0,240,320] name="Back" file="back.png" src=[0,0,240,320]>
  <text [10,8,220,16] name="Title" font="Sans" size=12 weight=700 color=[232,240,248] scrolling/>
  <text [10,8,220,16] name="Info" font="Sans" size=12 color=[244,190,80] center/>
  <time [56,26,128,26] name="Time" digits=[112,96,64,48,16,0] ticks=[80,32]>
    <sprite file="parts.png" src=[0,0,192,26] alpha="digits_a.png"/>
  </time>
  <level [10,58,220,6] name="VolLevel" file="parts.png" src=[0,314,220,6]/>
  <slider [8,68,224,18] name="Track">
    <level [6,7,212,4] name="RecL" file="parts.png" src=[6,261]/>
    <level [6,7,212,4] name="PlayL" file="parts.png" src=[6,279]/>
    <sprite name="BM" file="parts.png" src=[0,362,3,18] alpha="mark_a.png"/>
    <sprite file="parts.png" src=[0,320,13,18] alpha="thumb_a.png"/>
  </slider>
  <button [4,94,44,36] name="Prev" file="parts.png" src=[0,26,308,36] alpha="button_m.png"/>
  <button [51,94,44,36] name="Rec" file="parts.png" src=[0,62,308,36] alpha="button_m.png"/>
  <button [98,94,44,36] name="Play" file="parts.png" src=[0,98,308,36] alpha="button_m.png"/>
  <button [145,94,44,36] name="Stop" file="parts.png" src=[0,134,308,36] alpha="button_m.png"/>
  <button [192,94,44,36] name="Next" file="parts.png" src=[0,170,308,36] alpha="button_m.png"/>
  <button [4,134,32,24] name="VolDown" file="parts.png" src=[0,206,224,24] alpha="small_m.png"/>
  <slider [40,134,160,24] name="Volume">
    <level [9,9,142,6] name="VolL" file="parts.png" src=[9,299]/>
    <sprite file="parts.png" src=[0,338,19,24] alpha="volthumb_a.png"/>
  </slider>
  <button [204,134,32,24] name="VolUp" file="parts.png" src=[0,230,224,24] alpha="small_m.png"/>
  <filedir [4,162,236,178] name="FileDir"/>
  <filelist [4,178,236,290] name="FileList" style="LVS_EX_FULLROWSELECT LVS_EX_ENABLEQUICKNAV"/>
</panel>
